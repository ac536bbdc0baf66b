#include "app/AppController.h"
#include "app/WalletApplication.h"
#include "app/neighbours/DropboxLaunch.h"
#include "app/neighbours/NeighbourRegistration.h"
#include "cardui/CardUiRegistration.h"
#include "passgen/window/GeneratePasswordController.h"
#include "passgen/window/PasswordGeneratorRegistration.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/run/SyncWindowsRegistration.h"
#include "syncui/wizards/CloudSignIn.h"

#include <QTimer>

int main(int argc, char** argv)
{
    // The contact form's web view (Qt WebEngine) needs shared contexts, set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WalletApplication application(argc, argv);
    // Closing the last window does not quit: the launch window comes back instead.
    application.setQuitOnLastWindowClosed(false);
    const NeighbourRegistration neighbours;
    registerCardUi();
    // Before anything reads the sync set-up, which may hold OneDrive, Google Drive, Dropbox and iCloud targets.
    registerCloudDriveTargetClasses();
    signInToCloudDrivesThroughTheBrowser();
    registerDropboxTargetClass();
    iCloudTarget::registerClass();
    setUpDropboxAtLaunch();
    const auto passwordGenerator = registerPasswordGeneratorWindow();
    const auto syncWindows = registerSyncWindows();
    AppController controller;
    QObject::connect(&controller, &AppController::terminated, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    controller.applicationWillFinishLaunching();
    controller.handleArguments(application.arguments().mid(1));
    QTimer::singleShot(0, &controller, &AppController::applicationDidFinishLaunching);
    return application.exec();
}
