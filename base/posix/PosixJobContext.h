#pragma once
#include "base/Job.h"
#include "base/JobContext.h"

class QEventLoop;

namespace platformlibposix {

// Runs one job at a time on the calling thread's Qt event loop. While runAndWait waits, the loop
// turns in slices of one second, so timers and completions delivered to that thread still run.
class PosixJobContext : public cpprestlib::JobContext {
public:
    explicit PosixJobContext(uint32_t kind) : m_kind(kind) {}

    bool runAndWait(cpplib::TCRefPtr<cpprestlib::Job> job, Callback callback, void* context) override;
    bool postCall(Callback function, void* context, uint32_t code) override;
    bool jobFinished(cpplib::TCRefPtr<cpprestlib::Job>& job, uint32_t code) override;
    uint32_t getKind() override { return m_kind; }

private:
    uint32_t m_kind;
    bool m_done = false;
    cpplib::TCRefPtr<cpprestlib::Job> m_currentJob;
    Callback m_callback = nullptr;
    void* m_callbackContext = nullptr;
    QEventLoop* m_waitLoop = nullptr;
};

} // namespace platformlibposix
