#pragma once
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <thread>
#include <utility>

// How a cloud wallet answers a window: the blocking question runs on a new thread of its own, and
// the answer is queued to the main thread's event loop, where it also runs inside modal loops.
// The question should hold what it works on (a shared pointer), since the window may let go first.
template <class Result>
void answerOnMainThread(std::function<Result()> question, std::function<void(Result)> deliver)
{
    std::thread([question = std::move(question), deliver = std::move(deliver)]() mutable {
        Result result = question();
        // What the question held goes before the answer is delivered, so that the window's letting
        // go of the object then ends it.
        question = nullptr;
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || !deliver)
            return;
        QMetaObject::invokeMethod(
            application, [deliver = std::move(deliver), result = std::move(result)] { deliver(result); },
            Qt::QueuedConnection);
    }).detach();
}
