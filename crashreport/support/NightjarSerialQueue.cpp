/*
 * Runs blocks on one worker thread. async appends to m_blocks under m_mutex and signals m_changed;
 * run waits for that signal, takes the front block and calls it. sync builds on async and holds
 * the caller until its block is done.
 */
#include "crashreport/support/NightjarSerialQueue.h"

#include <pthread.h>

// The thread may enter run() at once, so it relies on m_thread being the last member declared: the
// mutex, condition and deque are ready by then.
NightjarSerialQueue::NightjarSerialQueue(QString label) : m_label(std::move(label)), m_thread([this] { run(); }) {}

// Blocks already queued still run before join() returns. The queue must not be destroyed from one
// of its own blocks, as a thread cannot join itself.
NightjarSerialQueue::~NightjarSerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void NightjarSerialQueue::async(std::function<void()> block)
{
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
    }
    m_changed.notify_all();
}

void NightjarSerialQueue::sync(const std::function<void()>& block)
{
    // Waiting here from the worker itself would never end, since the worker is what has to run the
    // block.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        block();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    async([&] {
        block();
        std::lock_guard lock(doneMutex);
        done = true;
        // Notified with the lock held, so the waiting sync cannot return and destroy these local
        // objects before the call is over.
        doneChanged.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneChanged.wait(lock, [&] { return done; });
}

void NightjarSerialQueue::run()
{
    // Linux keeps 15 bytes of a thread's name: the label's end says the most.
    const QByteArray name = m_label.toUtf8().right(15);
    // A longer name would be refused. "com.nightjar.filesystem" becomes "tjar.filesystem".
    pthread_setname_np(pthread_self(), name.constData());
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            if (m_blocks.empty())
                return; // stopping, with nothing left to run
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
        }
        // Called without m_mutex, so a block can itself call async.
        block();
    }
}

NightjarSerialQueue& NightjarFileSystemQueue()
{
    // Never deleted, so no destructor joins the thread at exit.
    static NightjarSerialQueue* queue = new NightjarSerialQueue(QStringLiteral("com.nightjar.filesystem"));
    return *queue;
}
