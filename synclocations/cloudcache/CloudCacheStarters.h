#pragma once
#include "synclocations/cloudcache/CloudCacheOf.h"

// The starters of a cloud cache's requests; the cache's source includes this with its request
// classes and instantiates CloudCacheOf for itself.

namespace Sync {

template <class ResultArgs, class Cache>
template <class Request, class... Args>
bool CloudCacheOf<ResultArgs, Cache>::start(Args&&... args)
{
    const cpplib::TCRefPtr<Request> request(new Request(static_cast<Cache*>(this), std::forward<Args>(args)...));
    return request->startFromStarter();
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::login(cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::loginRequest>(std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::connectRequest>(refreshToken, std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::getWalletList(cpplib::TCRefPtr<Completion> completion)
{
    invalidate();
    return start<typename Cache::getWalletListRequest>(std::move(completion), true);
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::downloadFile(const wchar_t* name, const wchar_t* localPath,
                                                   cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::downloadRequest>(name, localPath, std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::uploadFile(const wchar_t* name, const wchar_t* localPath,
                                                 const wchar_t* knownVersion, cpplib::TCRefPtr<Completion> completion)
{
    if (!name || !localPath)
        return false;
    return start<typename Cache::uploadRequest>(name, localPath, knownVersion, std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::doesFileExistRequest>(name, std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::getVersionRequesst>(name, std::move(completion));
}

template <class ResultArgs, class Cache>
bool CloudCacheOf<ResultArgs, Cache>::deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::deleteFileRequest>(name, std::move(completion));
}

} // namespace Sync
