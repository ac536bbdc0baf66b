/*
 * Tests how a JobContext runs a job, waits for its report and passes the code to a callback on the
 * waiting thread. Control goes from runAndWait to the job's run, then back through finish, fail or
 * cancel, while the thread's event loop keeps handling other events. The record callback stores
 * each code with the thread it arrived on, so the tests can check the number, order and place of
 * the reports.
 */
#include "QtTestApplication.h"

#include "base/Job.h"
#include "base/posix/BlockRunner.h"

#include <QTimer>

#include <atomic>
#include <vector>

using cpplib::TCRefPtr;
using cpprestlib::Job;
using cpprestlib::JobContext;
using platformlibposix::BlockRunner;

namespace {

// A job that finishes with a code from a single-shot timer started by run.
class TimedJob : public Job {
public:
    TimedJob(TCRefPtr<JobContext> context, int delayMilliseconds, uint32_t code)
        : Job(std::move(context)), m_delay(delayMilliseconds), m_code(code)
    {}
    void run() override
    {
        ++runs;
        runThread = QThread::currentThread();
        // The lambda holds a counted reference, so the job outlives the wait for its timer even if
        // nobody else keeps it. The timer belongs to the thread that called run, which therefore
        // needs a turning event loop.
        TCRefPtr<Job> self(this);
        QTimer::singleShot(m_delay, [self, this] { finish(m_code); });
    }
    int runs = 0;
    QThread* runThread = nullptr;

private:
    int m_delay;
    uint32_t m_code;
};

// A job that reports from inside run, before any other event.
class ImmediateJob : public Job {
public:
    using Job::Job;
    void run() override { fail(3); }
};

// Both vectors grow together: entry i of threads is where code i was delivered.
struct Reports {
    std::vector<uint32_t> codes;
    std::vector<QThread*> threads;
};

// The callback is a plain function, so its target travels as an untyped pointer; the Reports
// object must outlive every call that may still arrive.
void record(uint32_t code, void* context)
{
    auto* reports = static_cast<Reports*>(context);
    reports->codes.push_back(code);
    reports->threads.push_back(QThread::currentThread());
}

class JobContextTest : public QtApplicationTest {};

} // namespace

TEST_F(JobContextTest, RunAndWaitOnAWorkerKeepsItsLoopTurning)
{
    auto worker = startWorker();
    std::atomic<bool> done{false};
    Reports reports;
    bool waitReturned = false, sideTimerFired = false, sideTimerBeforeCompletion = false;
    bool strangerAccepted = true, strangerEndedWait = false;
    TCRefPtr<TimedJob> job;
    uint32_t kind = 99;

    BlockRunner::runBlock(
        [&] {
            // Kind 2 asks for the current thread and resolves to 0 on a worker or 1 on the main
            // thread, so the context is created inside the block to get the worker's.
            TCRefPtr<JobContext> context = cpprestlib::createJobContext(2);
            kind = context->getKind();
            job = new TimedJob(context, 2500, 7);
            // Due at 500 ms, 2000 ms before the job ends, this timer can fire in time only if
            // runAndWait turns the worker's loop.
            QTimer::singleShot(500, [&] {
                sideTimerFired = true;
                sideTimerBeforeCompletion = reports.codes.empty();
                // Another job's report is ignored and does not end the wait.
                TCRefPtr<Job> stranger = new TimedJob(context, 0, 1);
                // The stranger was never started through the context, so its report is refused,
                // and the final list holds 7 without a 1.
                strangerAccepted = context->jobFinished(stranger, 1);
                strangerEndedWait = waitReturned;
            });
            waitReturned = context->runAndWait(job, record, &reports);
            // Set last, because the main thread reads the plain locals once it sees this atomic
            // flag; the store makes the earlier writes visible to it.
            done = true;
        },
        worker.get());

    ASSERT_TRUE(turnLoopUntil([&] { return done.load(); }));
    EXPECT_TRUE(waitReturned);
    EXPECT_EQ(kind, 0u); // "current" on a worker thread
    EXPECT_EQ(job->runs, 1);
    EXPECT_EQ(job->runThread, worker.get());
    EXPECT_EQ(job->getState(), Job::Finished);
    ASSERT_EQ(reports.codes, std::vector<uint32_t>{7});
    EXPECT_EQ(reports.threads[0], worker.get());
    EXPECT_TRUE(sideTimerFired);
    EXPECT_TRUE(sideTimerBeforeCompletion);
    EXPECT_FALSE(strangerAccepted);
    EXPECT_FALSE(strangerEndedWait);
}

TEST_F(JobContextTest, ReportsAreDeliveredOnceAndNeverInsideTheStartingCall)
{
    TCRefPtr<JobContext> context = cpprestlib::createJobContext(2);
    EXPECT_EQ(context->getKind(), 1u); // "current" on the main thread

    Reports reports;
    // This job reports before its run has returned, so the context has to keep a report that comes
    // that early and still end the wait.
    TCRefPtr<Job> job = new ImmediateJob(context);
    EXPECT_TRUE(context->runAndWait(job, record, &reports));
    EXPECT_EQ(reports.codes, std::vector<uint32_t>{3});
    EXPECT_EQ(job->getState(), Job::Failed);

    // A second report of the same job, after the wait, reaches nobody.
    job->finish(0);
    EXPECT_EQ(reports.codes, std::vector<uint32_t>{3});

    // Cancellation reports its own code; no callback is fine too.
    TCRefPtr<TimedJob> cancelled = new TimedJob(context, 10000, 0);
    // Cancelling at 50 ms ends a wait that would otherwise last 10 seconds. The lambda's copy
    // keeps the job alive until then.
    QTimer::singleShot(50, [cancelled] { cancelled->cancel(); });
    EXPECT_TRUE(context->runAndWait(cancelled, record, &reports));
    EXPECT_EQ(reports.codes, (std::vector<uint32_t>{3, Job::kCancelledCode}));
    EXPECT_EQ(cancelled->getState(), Job::Cancelled);
    TCRefPtr<Job> silent = new ImmediateJob(context);
    EXPECT_TRUE(context->runAndWait(silent, nullptr, nullptr));
}

TEST_F(JobContextTest, PostCallRunsLaterOnTheCallingThread)
{
    TCRefPtr<JobContext> context = cpprestlib::createJobContext(0);
    EXPECT_EQ(context->getKind(), 0u);
    EXPECT_EQ(cpprestlib::createJobContext(1)->getKind(), 1u);

    Reports reports;
    EXPECT_TRUE(context->postCall(record, &reports, 11));
    // Nothing is recorded yet: the call is only queued, and runs when the loop below turns.
    EXPECT_TRUE(reports.codes.empty());
    context = nullptr; // the pending call keeps what it needs
    ASSERT_TRUE(turnLoopUntil([&] { return !reports.codes.empty(); }));
    EXPECT_EQ(reports.codes, std::vector<uint32_t>{11});
    EXPECT_EQ(reports.threads[0], QThread::currentThread());
}
