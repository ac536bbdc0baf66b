/*
 * Runs blocks on a detached thread, through Qt's queued calls on a chosen thread, or after a
 * timer; each path ends in the direct runBlock, which skips an empty block.
 */
#include "base/posix/BlockRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <thread>

namespace platformlibposix {

void BlockRunner::runBlock(const Block& block)
{
    if (block)
        block();
}

void BlockRunner::runBlockInBackground(Block block)
{
    std::thread([block = std::move(block)] { runBlock(block); }).detach();
}

void BlockRunner::runBlockInForeground(Block block)
{
    // Without an application the block is dropped unrun.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [block = std::move(block)] { runBlock(block); }, Qt::QueuedConnection);
}

void BlockRunner::runBlock(Block block, QThread* thread)
{
    if (!thread)
        return;
    // A queued call needs a receiver that lives on the target thread; it goes when the block ran.
    auto* receiver = new QObject;
    // A new QObject lives on the thread that created it, and a queued call runs on its receiver's
    // thread.
    receiver->moveToThread(thread);
    QMetaObject::invokeMethod(
        receiver,
        [receiver, block = std::move(block)] {
            runBlock(block);
            receiver->deleteLater();
        },
        Qt::QueuedConnection);
}

void BlockRunner::runBlock(Block block, double delaySeconds)
{
    // 0.25 becomes 250; zero, negative and NaN delays become 0, which still waits for the event
    // loop.
    const int milliseconds = delaySeconds > 0 ? static_cast<int>(std::lround(delaySeconds * 1000)) : 0;
    QTimer::singleShot(milliseconds, [block = std::move(block)] { runBlock(block); });
}

} // namespace platformlibposix
