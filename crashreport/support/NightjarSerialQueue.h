#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs blocks one at a time, in the order they were handed in.
class NightjarSerialQueue {
public:
    explicit NightjarSerialQueue(QString label);
    ~NightjarSerialQueue();
    NightjarSerialQueue(const NightjarSerialQueue&) = delete;
    NightjarSerialQueue& operator=(const NightjarSerialQueue&) = delete;

    const QString& label() const { return m_label; }
    void async(std::function<void()> block);
    // Runs the block on the queue and waits for it (at once when called from the queue itself).
    void sync(const std::function<void()>& block);

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_blocks;
    bool m_stopping = false;
    std::thread m_thread;
};

// The crash reporter's one queue for writing and deleting its stored files,
// "com.nightjar.filesystem".
NightjarSerialQueue& NightjarFileSystemQueue();
