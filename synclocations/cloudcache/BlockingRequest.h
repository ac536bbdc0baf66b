#pragma once
#include "base/Job.h"
#include "base/JobContext.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "synclocations/cloudcache/CloudCacheOf.h"

#include <cstdint>
#include <functional>
#include <string>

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
        result = resultCodeOf(*args);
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

namespace Sync {

// The blocking forms of a cloud cache's operations, for the sync thread; each answers the
// request's result code.

// The version is emptied unless the download succeeded.
template <class ResultArgs, class Cache>
uint32_t blockingDownload(Cache& cache, const wchar_t* name, const wchar_t* localPath, std::wstring& version)
{
    cpplib::TCRefPtr<ResultArgs> payload;
    const uint32_t result = runBlocking<ResultArgs>(
        [&](auto completion) { return cache.downloadFile(name, localPath, std::move(completion)); }, &payload);
    auto* download = dynamic_cast<typename Cache::DownloadArgs*>(payload.get());
    version = download ? download->version : std::wstring();
    return result;
}

template <class ResultArgs, class Cache>
uint32_t blockingUpload(Cache& cache, const wchar_t* localPath, const wchar_t* name, const wchar_t* knownVersion)
{
    return runBlocking<ResultArgs>(
        [&](auto completion) { return cache.uploadFile(name, localPath, knownVersion, std::move(completion)); });
}

// `exists` is written only when the request succeeded.
template <class ResultArgs, class Cache>
uint32_t blockingDoesFileExist(Cache& cache, const wchar_t* name, bool& exists)
{
    cpplib::TCRefPtr<ResultArgs> payload;
    const uint32_t result = runBlocking<ResultArgs>(
        [&](auto completion) { return cache.doesFileExist(name, std::move(completion)); }, &payload);
    if (auto* found = dynamic_cast<typename Cache::DoesExistArgs*>(payload.get()))
        exists = found->exists;
    return result;
}

template <class ResultArgs, class Cache>
uint32_t blockingConnect(Cache& cache, const wchar_t* refreshToken)
{
    return runBlocking<ResultArgs>([&](auto completion) { return cache.connect(refreshToken, std::move(completion)); });
}

} // namespace Sync
