#include "base/Job.h"

namespace cpprestlib {

void Job::fail(uint32_t code)
{
    m_state = Failed;
    report(code);
}

void Job::cancel()
{
    m_state = Cancelled;
    report(kCancelledCode);
}

void Job::finish(uint32_t code)
{
    m_state = Finished;
    report(code);
}

void Job::report(uint32_t code)
{
    // The context may drop its reference to this job while it is told; keep the job alive.
    cpplib::TCRefPtr<Job> self(this);
    if (m_context)
        m_context->jobFinished(self, code);
}

} // namespace cpprestlib
