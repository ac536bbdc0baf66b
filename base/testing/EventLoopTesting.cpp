/*
 * Lets tests wait for queued Qt work by running short event loops on the calling thread. The
 * application must exist before the waiting functions are used.
 */
#include "base/testing/EventLoopTesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrintesting {

void ensureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because the application keeps referring to them for as long as it lives, which is
    // until the process ends.
    static int argc = 1;
    static char name[] = "kestrin_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Tests the condition first, so one already true returns without handling events. Otherwise it
    // is tested again about every 5 milliseconds.
    while (!done()) {
        if (clock.elapsed() > timeoutMilliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool runEventsPostedSoFar()
{
    // Posted events run in the order they were posted: this one runs after those before it.
    bool reached = false;
    // Queued even on the same thread; a direct call would set the flag at once.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return runEventsUntil([&reached] { return reached; });
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kestrintesting
