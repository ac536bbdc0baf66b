/*
 * Checks on which thread, and how soon, BlockRunner runs a block for each way of handing it over:
 * at once, in the background, in the foreground, on a given thread and after a delay. Each block
 * notes its thread in a Ran, and the test turns the main event loop until the note is there. Calls
 * that depend on the calling thread are repeated from a worker by nesting one runBlock in another.
 */
#include "QtTestApplication.h"

#include "base/posix/BlockRunner.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>

using platformlibposix::BlockRunner;

namespace {

class BlockRunnerTest : public QtApplicationTest {};

// Where and when a block ran.
struct Ran {
    std::atomic<bool> done{false};
    std::atomic<QThread*> thread{nullptr};
    BlockRunner::Block block()
    {
        // The block refers to this Ran, which therefore has to outlive the run. The thread is
        // stored before done, so a test that sees done also sees the right thread.
        return [this] {
            thread = QThread::currentThread();
            done = true;
        };
    }
};

} // namespace

TEST_F(BlockRunnerTest, RunBlockCallsAtOnce)
{
    Ran ran;
    BlockRunner::runBlock(ran.block());
    EXPECT_TRUE(ran.done);
    EXPECT_EQ(ran.thread.load(), QThread::currentThread());
    BlockRunner::runBlock(BlockRunner::Block()); // an empty block is no call
}

TEST_F(BlockRunnerTest, BackgroundRunsOnANewThread)
{
    Ran ran;
    auto kept = std::make_shared<int>(5);
    std::weak_ptr<int> watch = kept;
    BlockRunner::runBlockInBackground([kept, block = ran.block()] { block(); });
    // With the test's own reference gone, only the copies captured by the block keep the value
    // alive, and watch tells when the last of them is destroyed.
    kept.reset();
    ASSERT_TRUE(turnLoopUntil([&] { return ran.done.load(); }));
    EXPECT_NE(ran.thread.load(), QThread::currentThread());
    // The block's captures live until it has run, then go.
    EXPECT_TRUE(turnLoopUntil([&] { return watch.expired(); }));
}

TEST_F(BlockRunnerTest, ForegroundRunsOnTheMainThreadLater)
{
    Ran fromMain;
    BlockRunner::runBlockInForeground(fromMain.block());
    EXPECT_FALSE(fromMain.done); // never inside the call
    ASSERT_TRUE(turnLoopUntil([&] { return fromMain.done.load(); }));
    EXPECT_EQ(fromMain.thread.load(), QThread::currentThread());

    auto worker = startWorker();
    Ran fromWorker;
    // The outer block runs on the worker, so the foreground call is made from there and must still
    // come back to the main thread.
    BlockRunner::runBlock([&] { BlockRunner::runBlockInForeground(fromWorker.block()); }, worker.get());
    ASSERT_TRUE(turnLoopUntil([&] { return fromWorker.done.load(); }));
    EXPECT_EQ(fromWorker.thread.load(), QCoreApplication::instance()->thread());
}

TEST_F(BlockRunnerTest, OnThreadRunsOnThatThread)
{
    auto worker = startWorker();
    Ran ran;
    BlockRunner::runBlock(ran.block(), worker.get());
    ASSERT_TRUE(turnLoopUntil([&] { return ran.done.load(); }));
    EXPECT_EQ(ran.thread.load(), worker.get());

    Ran back;
    BlockRunner::runBlock([&] { BlockRunner::runBlock(back.block(), QCoreApplication::instance()->thread()); },
                          worker.get());
    ASSERT_TRUE(turnLoopUntil([&] { return back.done.load(); }));
    EXPECT_EQ(back.thread.load(), QThread::currentThread());
}

TEST_F(BlockRunnerTest, AfterDelayRunsOnTheCallingThreadLater)
{
    Ran ran;
    QElapsedTimer clock;
    clock.start();
    // The delay is in seconds. The check below accepts 290 ms for 300, a little slack for timer
    // rounding.
    BlockRunner::runBlock(ran.block(), 0.3);
    EXPECT_FALSE(ran.done);
    ASSERT_TRUE(turnLoopUntil([&] { return ran.done.load(); }));
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_EQ(ran.thread.load(), QThread::currentThread());

    auto worker = startWorker();
    Ran onWorker;
    // The delayed call is made on the worker, so its block belongs to the worker and not to the
    // main thread.
    BlockRunner::runBlock([&] { BlockRunner::runBlock(onWorker.block(), 0.05); }, worker.get());
    ASSERT_TRUE(turnLoopUntil([&] { return onWorker.done.load(); }));
    EXPECT_EQ(onWorker.thread.load(), worker.get());
}
