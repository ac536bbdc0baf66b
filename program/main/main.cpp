#include "app/AppController.h"
#include "app/WalletApplication.h"
#include "appkit/services/NeighbourServices.h"
#include "program/ProgramServices.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    // The contact form's web view (Qt WebEngine) needs shared contexts, set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WalletApplication application(argc, argv);
    // Closing the last window does not quit: the launch window comes back instead.
    application.setQuitOnLastWindowClosed(false);
    const ProgramServices services;
    // A program put together without one of the shell's services would lose that feature silently.
    if (const QStringList empty = NeighbourServices::emptySlots(); !empty.isEmpty()) {
        std::fprintf(stderr, "kestrin: built without these services: %s\n", qPrintable(empty.join(", ")));
        return 70; // EX_SOFTWARE
    }
    AppController controller;
    QObject::connect(&controller, &AppController::terminated, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    controller.applicationWillFinishLaunching();
    controller.handleArguments(application.arguments().mid(1));
    QTimer::singleShot(0, &controller, &AppController::applicationDidFinishLaunching);
    return application.exec();
}
