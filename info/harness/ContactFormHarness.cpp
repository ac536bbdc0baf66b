// Opens the contact form as the program does, in a process of its own with the environment it was
// given, and reports what the window shows. Chromium ends a process it cannot start in; this one
// prints "still running" and ends with 0 only when the window came up without taking it along.
#include "info/ContactUsController.h"
#include "info/ContactUsViewController.h"
#include "info/tests/FakeInfoServices.h"

#include "base/testing/EventLoopTesting.h"
#include "base/testing/Screenshot.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    FakeInfoServices services;
    ContactUsController controller(services, QStringLiteral("https://127.0.0.1:9/contact"));
    controller.show();
    if (!kestrintesting::runEventsUntil([&] { return controller.isVisible(); }, 20000))
        return 2;
    if (const QLabel* problem = controller.viewController()->pageProblemLabel())
        std::printf("shown: %s\n", problem->text().toUtf8().constData());
    QString png;
    const bool grabbed = kestrintesting::grabToPng(controller, QStringLiteral("ContactUsAsRoot"), &png);
    std::printf("screenshot: %s %s\n", grabbed ? "drawn" : "blank", png.toUtf8().constData());
    controller.close();
    application.processEvents();
    std::printf("still running\n");
    return 0;
}
