#include "app/AppController.h"
#include "app/WalletApplication.h"
#include "program/ProgramServices.h"

#include <QTimer>

int main(int argc, char** argv)
{
    // The contact form's web view (Qt WebEngine) needs shared contexts, set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WalletApplication application(argc, argv);
    // Closing the last window does not quit: the launch window comes back instead.
    application.setQuitOnLastWindowClosed(false);
    ProgramServices services;
    AppController controller(services.shell());
    QObject::connect(&controller, &AppController::terminated, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    controller.applicationWillFinishLaunching();
    // The names as given: a name that is not UTF-8 has no text of its own (Qt would change it).
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    controller.handleCommandLine(arguments);
    QTimer::singleShot(0, &controller, &AppController::applicationDidFinishLaunching);
    return application.exec();
}
