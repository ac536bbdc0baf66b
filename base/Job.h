#pragma once
#include "base/JobContext.h"

#include <cstdint>
#include <utility>

namespace cpprestlib {

// One asynchronous operation run by a JobContext. `run` starts the work on the calling thread's
// event loop; the work ends with exactly one of finish, fail or cancel, which report to the context.
class Job : public cpplib::CRefCount {
public:
    enum State : uint32_t { New = 0, Finished = 2, Failed = 4, Cancelled = 6 };
    static constexpr uint32_t kCancelledCode = 0xFFFFFFFF;

    explicit Job(cpplib::TCRefPtr<JobContext> context) : m_context(std::move(context)) {}

    virtual void run() = 0;
    virtual void fail(uint32_t code);
    virtual void cancel();
    virtual void finish(uint32_t code);

    uint32_t getState() const { return m_state; }
    const cpplib::TCRefPtr<JobContext>& getContext() const { return m_context; }

private:
    void report(uint32_t code);

    cpplib::TCRefPtr<JobContext> m_context;
    uint32_t m_state = New;
};

} // namespace cpprestlib
