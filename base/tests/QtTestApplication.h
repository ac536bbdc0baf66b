#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Tests that need the main thread's event loop make the application for their suite.
class QtApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "base_tests";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }

    // Turns the calling thread's event loop until the condition holds or the time is up.
    static bool turnLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMilliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        return true;
    }

    // A worker thread that turns its own event loop until the test ends.
    static std::unique_ptr<QThread, void (*)(QThread*)> startWorker()
    {
        std::unique_ptr<QThread, void (*)(QThread*)> worker(new QThread, [](QThread* thread) {
            thread->quit();
            thread->wait();
            delete thread;
        });
        worker->start();
        return worker;
    }

private:
    static inline std::unique_ptr<QCoreApplication> s_application;
};
