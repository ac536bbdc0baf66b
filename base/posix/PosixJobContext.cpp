#include "base/posix/PosixJobContext.h"

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

namespace platformlibposix {

namespace {

constexpr int kWaitSliceMilliseconds = 1000;

bool onMainThread() { return gettid() == getpid(); }

} // namespace

bool PosixJobContext::runAndWait(cpplib::TCRefPtr<cpprestlib::Job> job, Callback callback, void* context)
{
    m_callback = callback;
    m_callbackContext = context;
    m_currentJob = job;
    // Started from the loop, never inside this call, so a job that reports at once still finds
    // the wait set up.
    QTimer::singleShot(0, [job] { job->run(); });
    m_done = false;
    cpplib::TCRefPtr<PosixJobContext> self(this);

    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    slice.start(kWaitSliceMilliseconds);
    QEventLoop* outerWait = m_waitLoop;
    m_waitLoop = &loop;
    while (!m_done)
        loop.exec();
    m_waitLoop = outerWait;

    m_currentJob = nullptr;
    return true;
}

bool PosixJobContext::postCall(Callback function, void* context, uint32_t code)
{
    cpplib::TCRefPtr<PosixJobContext> self(this);
    QTimer::singleShot(0, [self, function, context, code] {
        if (function)
            function(code, context);
    });
    return true;
}

bool PosixJobContext::jobFinished(cpplib::TCRefPtr<cpprestlib::Job>& job, uint32_t code)
{
    if (!job || job != m_currentJob)
        return false;
    // Forget the job first: a second report of the same job changes nothing.
    m_currentJob = nullptr;
    m_done = true;
    if (m_callback)
        m_callback(code, m_callbackContext);
    if (m_waitLoop)
        m_waitLoop->quit();
    return true;
}

} // namespace platformlibposix

namespace cpprestlib {

cpplib::TCRefPtr<JobContext> createJobContext(uint32_t kind)
{
    if (kind == 2)
        kind = platformlibposix::onMainThread() ? 1 : 0;
    return new platformlibposix::PosixJobContext(kind);
}

} // namespace cpprestlib
