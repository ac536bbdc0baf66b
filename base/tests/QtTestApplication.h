#pragma once
#include "base/testing/EventLoopTesting.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Tests that need the main thread's event loop; the one application object of the test program
// is made by the first such suite and kept.
class QtApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kestrintesting::ensureQtApplication(); }

    // Turns the calling thread's event loop until the condition holds or the time is up.
    static bool turnLoopUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000)
    {
        return kestrintesting::runEventsUntil(condition, timeoutMilliseconds);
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
};
