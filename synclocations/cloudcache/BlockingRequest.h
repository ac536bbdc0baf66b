#pragma once
#include "base/Job.h"
#include "base/JobContext.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"

#include <cstdint>
#include <functional>

namespace Sync {

// One cloud request as a blocking call: the request starts from this thread's loop, which turns
// (in one-second slices, woken by the report) until the request has completed.
template <class ResultArgs>
class BlockingRequestJob : public cpprestlib::Job {
public:
    using Args = cpplib::TCRefPtr<ResultArgs>;
    using Starter = std::function<bool(cpplib::TCRefPtr<cpprestlib::CompletionBlock<Args>>)>;

    explicit BlockingRequestJob(Starter starter)
        : cpprestlib::Job(cpprestlib::createJobContext(2)), m_starter(std::move(starter))
    {}

    void run() override
    {
        using Block = cpprestlib::RCMethodBlock<BlockingRequestJob, Args>;
        if (!m_starter(new Block(this, &BlockingRequestJob::completed)))
            fail(3);
    }

    void completed(Args args)
    {
        // The OneDrive results call it "code", the Google Drive results "result".
        if constexpr (requires { args->code; })
            result = args->code;
        else
            result = args->result;
        if (result == 0)
            payload = std::move(args);
        finish(result);
    }

    uint32_t result = 3;
    Args payload; // set when the result is 0

private:
    Starter m_starter;
};

// The request's result code (3 when it could not start); payload receives the result's arguments
// when the code is 0.
template <class ResultArgs>
uint32_t runBlocking(typename BlockingRequestJob<ResultArgs>::Starter starter,
                     cpplib::TCRefPtr<ResultArgs>* payload = nullptr)
{
    cpplib::TCRefPtr<BlockingRequestJob<ResultArgs>> job(new BlockingRequestJob<ResultArgs>(std::move(starter)));
    const cpplib::TCRefPtr<cpprestlib::JobContext> context = job->getContext();
    context->runAndWait(job, nullptr, nullptr);
    if (payload && job->result == 0)
        *payload = job->payload;
    return job->result;
}

} // namespace Sync
