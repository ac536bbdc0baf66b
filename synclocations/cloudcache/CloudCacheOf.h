#pragma once
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "synclocations/cloudcache/CloudCache.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sync {

// What a cloud cache's request ends with.
enum CloudResultCode : uint32_t {
    Success = 0,
    Cancelled = 1,
    NotAuthorized = 2,
    GeneralFailure = 3,
    NotFound = 4,
    LoginIncomplete = 5,
    InternalLoginError = 6,
    Conflict = 7,
    NotImplemented = 8,
};

// A cloud cache whose requests end with ResultArgs, the plain form made from a code that a failed
// request always delivers, or with one of the successful results built on it. Each request
// completes exactly once on the thread that started it, never inside its starter; a starter that
// answers false started nothing. The requests are the classes Cache names (CloudCacheStarters.h).
template <class ResultArgs, class Cache>
class CloudCacheOf : public CloudCache {
public:
    using ResultCode = CloudResultCode;
    using enum CloudResultCode;
    using Completion = cpprestlib::CompletionBlock<cpplib::TCRefPtr<ResultArgs>>;

    class GetWalletListArgs : public ResultArgs {
    public:
        explicit GetWalletListArgs(std::vector<std::wstring> list) : ResultArgs(Success), names(std::move(list)) {}
        const std::vector<std::wstring> names;
    };
    class VersionArgs : public ResultArgs {
    public:
        explicit VersionArgs(std::wstring tag) : ResultArgs(Success), version(std::move(tag)) {}
        const std::wstring version;
    };
    class DownloadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class UploadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class GetVersionArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class DoesExistArgs : public ResultArgs {
    public:
        explicit DoesExistArgs(bool found) : ResultArgs(Success), exists(found) {}
        const bool exists;
    };

    bool login(cpplib::TCRefPtr<Completion> completion);
    bool connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion);
    // Always lists the folder again.
    bool getWalletList(cpplib::TCRefPtr<Completion> completion);
    bool downloadFile(const wchar_t* name, const wchar_t* localPath, cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* knownVersion,
                    cpplib::TCRefPtr<Completion> completion);
    bool doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);

protected:
    using CloudCache::CloudCache;

private:
    template <class Request, class... Args>
    bool start(Args&&... args);
};

// The code of a cache's result: the OneDrive results call it "code", the Google Drive results
// "result".
template <class ResultArgs>
uint32_t resultCodeOf(const ResultArgs& args)
{
    if constexpr (requires { args.code; })
        return args.code;
    else
        return args.result;
}

} // namespace Sync
