/*
 * Runs operations one after another on a thread of its own. Adding an operation or finishing one
 * posts startNext() to that thread, which takes the next operation if none is running. The mutex
 * guards the waiting list and the running operation, and is not held while an operation starts or
 * its completion block runs.
 */
#include "crashreport/delivery/NightjarOperationQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>

NightjarOperationQueue::NightjarOperationQueue(const QString& name) : m_name(name), m_thread(new QThread)
{
    m_thread->setObjectName(name);
    m_context = new QObject;
    // Blocks posted to this object run on the new thread, because it lives there.
    m_context->moveToThread(m_thread);
    m_thread->start();
}

NightjarOperationQueue::~NightjarOperationQueue()
{
    cancelAllOperations();
    // What the operations hold (HTTP clients, timers) belongs to the queue's thread: it is freed there.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            std::lock_guard lock(m_mutex);
            m_waiting.clear();
            m_running.reset();
        },
        Qt::BlockingQueuedConnection);
    // Comes after the blocking call, which needs the event loop still running. The queue must not
    // be destroyed on its own thread, where that call would deadlock.
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void NightjarOperationQueue::addOperation(std::shared_ptr<NightjarOperation> operation)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(operation));
    }
    post([this] { startNext(); });
}

std::vector<std::shared_ptr<NightjarOperation>> NightjarOperationQueue::operations() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<NightjarOperation>> all;
    if (m_running)
        all.push_back(m_running);
    all.insert(all.end(), m_waiting.begin(), m_waiting.end());
    return all;
}

size_t NightjarOperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size() + (m_running ? 1 : 0);
}

void NightjarOperationQueue::cancelAllOperations()
{
    // Walks a copy, so cancel() runs without the mutex and may itself lead to finished(). Waiting
    // operations stay listed until startNext() reaches them.
    for (const std::shared_ptr<NightjarOperation>& operation : operations())
        operation->cancel();
}

void NightjarOperationQueue::post(std::function<void()> block)
{
    QMetaObject::invokeMethod(m_context, std::move(block), Qt::QueuedConnection);
}

bool NightjarOperationQueue::waitUntilAllOperationsAreFinished(int timeoutMilliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                           [this] { return m_waiting.empty() && !m_running; });
}

void NightjarOperationQueue::startNext()
{
    std::shared_ptr<NightjarOperation> operation;
    {
        std::lock_guard lock(m_mutex);
        if (m_running || m_waiting.empty())
            return;
        operation = m_running = m_waiting.front();
        m_waiting.pop_front();
    }
    // A cancelled operation is never started, but its completion block still runs.
    if (operation->isCancelled()) {
        finished(operation);
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    // A strong pointer here would let an operation that stores its callback keep itself alive.
    std::weak_ptr<NightjarOperation> weak = operation;
    operation->start([this, weak, done] {
        if (done->exchange(true))
            return; // finishing twice does nothing
        if (std::shared_ptr<NightjarOperation> finishing = weak.lock())
            finished(finishing);
    });
}

void NightjarOperationQueue::finished(const std::shared_ptr<NightjarOperation>& operation)
{
    // Runs while the operation still counts as running, so waiters wake only after the completion
    // block has returned.
    if (operation->completionBlock)
        operation->completionBlock();
    {
        std::lock_guard lock(m_mutex);
        if (m_running == operation)
            m_running.reset();
        if (m_waiting.empty() && !m_running)
            m_idle.notify_all();
    }
    // Posted rather than called, so a long row of cancelled operations does not nest calls.
    post([this] { startNext(); });
}
