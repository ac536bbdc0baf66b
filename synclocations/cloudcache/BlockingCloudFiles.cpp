/*
 * Turns the asynchronous requests of a cloud file service into calls that return only once the
 * request has ended, answering its result code. Each method wraps its service call in a starter,
 * which runBlocking gives to a job and waits for. runFor also passes the typed result to a
 * callback that fills the caller's output. The starters capture by reference, which works because
 * the waiting call outlives the request.
 */
#include "synclocations/cloudcache/BlockingCloudFiles.h"

#include "base/Job.h"
#include "base/JobContext.h"

#include <functional>

namespace Sync {

namespace {

using Args = cpplib::TCRefPtr<CloudResultArgs>;
using Starter = std::function<bool(cpplib::TCRefPtr<CloudFileService::Completion>)>;

// One request as a job of this thread's loop, which turns (in one-second slices, woken by the
// report) until the request has completed.
class BlockingRequestJob : public cpprestlib::Job {
public:
    explicit BlockingRequestJob(Starter starter)
        : cpprestlib::Job(cpprestlib::createJobContext(2)), m_starter(std::move(starter))
    {}

    void run() override
    {
        using Block = cpprestlib::RCMethodBlock<BlockingRequestJob, Args>;
        // A starter answering false is taken to mean that no report will come, so the job is ended
        // here instead of waiting for one.
        if (!m_starter(new Block(this, &BlockingRequestJob::completed)))
            fail(GeneralFailure);
    }

    void completed(Args args)
    {
        result = args->code;
        // Stored before finish ends the job, so that the waiting caller finds it in place.
        if (result == Success)
            payload = std::move(args);
        finish(result);
    }

    // Starts as a failure, so a job that ends without reaching completed never reads as a success.
    uint32_t result = GeneralFailure;
    Args payload; // set on success

private:
    Starter m_starter;
};

// The request's result code; payload receives the result on success.
uint32_t runBlocking(Starter starter, Args* payload = nullptr)
{
    // This reference keeps the job alive past the wait, as its result and payload are read
    // afterwards.
    cpplib::TCRefPtr<BlockingRequestJob> job(new BlockingRequestJob(std::move(starter)));
    const cpplib::TCRefPtr<cpprestlib::JobContext> context = job->getContext();
    context->runAndWait(job, nullptr, nullptr);
    if (payload && job->result == Success)
        *payload = job->payload;
    return job->result;
}

// The request's result code; on success, the result of its class goes to take.
template <class Result>
uint32_t runFor(const Starter& starter, const std::function<void(const Result&)>& take)
{
    Args payload;
    const uint32_t result = runBlocking(starter, &payload);
    // The payload is null after a failure, and the cast then gives null too: take is not called
    // and the caller's output keeps its earlier value.
    if (const auto* answer = dynamic_cast<const Result*>(payload.get()))
        take(*answer);
    return result;
}

} // namespace

uint32_t BlockingCloudFiles::connect(const wchar_t* refreshToken)
{
    return runBlocking([&](auto completion) { return m_service->connect(refreshToken, std::move(completion)); });
}

uint32_t BlockingCloudFiles::walletList(std::vector<std::wstring>& names)
{
    return runFor<CloudFileService::GetWalletListArgs>(
        [&](auto completion) { return m_service->getWalletList(std::move(completion)); },
        [&](const auto& list) { names = list.names; });
}

uint32_t BlockingCloudFiles::download(const wchar_t* name, const wchar_t* localPath, std::wstring& version)
{
    // Cleared up front, so a failed download leaves an empty version rather than one from an
    // earlier call.
    version.clear();
    return runFor<CloudFileService::DownloadArgs>(
        [&](auto completion) { return m_service->downloadFile(name, localPath, std::move(completion)); },
        [&](const auto& download) { version = download.version; });
}

uint32_t BlockingCloudFiles::upload(const wchar_t* localPath, const wchar_t* name, const wchar_t* knownVersion)
{
    return runBlocking(
        [&](auto completion) { return m_service->uploadFile(name, localPath, knownVersion, std::move(completion)); });
}

uint32_t BlockingCloudFiles::doesFileExist(const wchar_t* name, bool& exists)
{
    return runFor<CloudFileService::DoesExistArgs>(
        [&](auto completion) { return m_service->doesFileExist(name, std::move(completion)); },
        [&](const auto& found) { exists = found.exists; });
}

uint32_t BlockingCloudFiles::version(const wchar_t* name, std::wstring& tag)
{
    return runFor<CloudFileService::GetVersionArgs>(
        [&](auto completion) { return m_service->getVersion(name, std::move(completion)); },
        [&](const auto& found) { tag = found.version; });
}

} // namespace Sync
