#pragma once
#include "base/TCRefPtr.h"
#include "synclocations/cloudcache/CloudCache.h"

namespace Sync {

// A cloud cache whose requests are the classes Cache writes (CloudCacheStarters.h): each completes
// exactly once on the thread that started it, never inside its starter; a starter that answers
// false started nothing.
template <class Cache>
class CloudCacheOf : public CloudCache {
public:
    using enum CloudResultCode;

    // The requests each service writes for its cache, in its own request header: the steps every
    // request takes first, the sign-in, the connection with a stored token and the steps on one
    // named file. The rest are shared (CloudCacheRequest.h) over the first steps.
    class AsyncRequest;
    class loginRequest;
    class connectRequest;
    class downloadRequest;
    class uploadRequest;
    class deleteFileRequest;

    // Signs in through the browser. Result: the cache's LoginResultArgs.
    bool login(cpplib::TCRefPtr<Completion> completion);
    bool connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion) final;
    bool getWalletList(cpplib::TCRefPtr<Completion> completion) final;
    bool downloadFile(const wchar_t* name, const wchar_t* localPath, cpplib::TCRefPtr<Completion> completion) final;
    bool uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* knownVersion,
                    cpplib::TCRefPtr<Completion> completion) final;
    bool doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) final;
    bool getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) final;
    bool deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) final;

protected:
    using CloudCache::CloudCache;

private:
    template <class Request, class... Args>
    bool start(Args&&... args);
};

} // namespace Sync
