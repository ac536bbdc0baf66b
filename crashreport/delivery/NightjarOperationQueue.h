#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QThread;

// Work that may finish later than it starts: it is started on its queue's thread and stays
// running until it calls the finish function it was given, from that thread (for example when an
// HTTP completion arrives through the thread's event loop).
class NightjarOperation {
public:
    virtual ~NightjarOperation() = default;
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Called on the queue's thread once the operation has finished.
    std::function<void()> completionBlock;

protected:
    friend class NightjarOperationQueue;
    virtual void start(std::function<void()> finish) = 0;

private:
    std::atomic<bool> m_cancelled = false;
};

// A named worker thread with its own event loop that runs its operations one at a time, in the
// order they were added.
class NightjarOperationQueue {
public:
    explicit NightjarOperationQueue(const QString& name);
    // Cancels what waits and ends the thread; a running operation is dropped with it.
    ~NightjarOperationQueue();
    NightjarOperationQueue(const NightjarOperationQueue&) = delete;
    NightjarOperationQueue& operator=(const NightjarOperationQueue&) = delete;

    const QString& name() const { return m_name; }
    void addOperation(std::shared_ptr<NightjarOperation> operation);
    // The waiting and the running operations, oldest first.
    std::vector<std::shared_ptr<NightjarOperation>> operations() const;
    size_t operationCount() const;
    void cancelAllOperations();
    // Runs the block on the queue's thread, outside any operation.
    void post(std::function<void()> block);
    // Waits until no operation waits or runs; false after the time-out.
    bool waitUntilAllOperationsAreFinished(int timeoutMilliseconds = 30000);

private:
    void startNext();
    void finished(const std::shared_ptr<NightjarOperation>& operation);

    QString m_name;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on the queue's thread
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<NightjarOperation>> m_waiting;
    std::shared_ptr<NightjarOperation> m_running;
};

// An operation that is done when its block returns.
class NightjarBlockOperation : public NightjarOperation {
public:
    explicit NightjarBlockOperation(std::function<void()> block) : m_block(std::move(block)) {}

protected:
    void start(std::function<void()> finish) override
    {
        m_block();
        finish();
    }

private:
    std::function<void()> m_block;
};
