#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <cstdint>

namespace cpprestlib {

class Job;

// Runs asynchronous jobs on the run loop of the calling thread and lets that thread wait for one
// while its event loop keeps turning. The platform implements it (createJobContext).
class JobContext : public cpplib::CRefCount {
public:
    using Callback = void (*)(uint32_t code, void* context);

    // Starts the job on the calling thread's event loop and turns that loop until the job
    // reports through jobFinished; then calls nothing more and returns true. No time limit.
    virtual bool runAndWait(cpplib::TCRefPtr<Job> job, Callback callback, void* context) = 0;
    // Calls function(code, context) later on the calling thread's event loop; returns true.
    virtual bool postCall(Callback function, void* context, uint32_t code) = 0;
    // A job's report. Only the job being waited for counts: it gets the callback and ends the
    // wait (true); any other job changes nothing (false).
    virtual bool jobFinished(cpplib::TCRefPtr<Job>& job, uint32_t code) = 0;
    // The kind the context was made with: 0 own queue, 1 main thread.
    virtual uint32_t getKind() = 0;
};

// Kinds of createJobContext: 0 an own queue, 1 the main thread's, 2 the calling thread's (which
// becomes 1 on the main thread and 0 elsewhere).
cpplib::TCRefPtr<JobContext> createJobContext(uint32_t kind);

} // namespace cpprestlib
