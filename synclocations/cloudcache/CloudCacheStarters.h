/*
 * Turns each operation of a cloud cache into a request object and starts it. All of them go
 * through start(), which passes on the cache, the caller's arguments and the completion, and
 * answers whether the request began. Sign-in, connection, download, upload and deletion use the
 * service's own classes; listing, existence and version wrap its AsyncRequest in shared classes
 * that answer from the file list.
 */
#pragma once
#include "synclocations/cloudcache/CloudCacheOf.h"
#include "synclocations/cloudcache/CloudCacheRequest.h"

// The starters of a cloud cache's requests; the cache's source includes this with its request
// classes and instantiates CloudCacheOf for itself. The requests the fresh file list answers alone
// are the shared ones over the cache's own first steps.

namespace Sync {

template <class Cache>
template <class Request, class... Args>
bool CloudCacheOf<Cache>::start(Args&&... args)
{
    // The cast relies on Cache deriving from CloudCacheOf<Cache>. This reference holds the request
    // while it starts; the request in turn holds the cache, so the cache must already be owned by
    // a counted pointer.
    const cpplib::TCRefPtr<Request> request(new Request(static_cast<Cache*>(this), std::forward<Args>(args)...));
    return request->startFromStarter();
}

template <class Cache>
bool CloudCacheOf<Cache>::login(cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::loginRequest>(std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::connectRequest>(refreshToken, std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::getWalletList(cpplib::TCRefPtr<Completion> completion)
{
    // Must come before the start, so that the request's first step finds the list stale. The list
    // stays stale even if the starter answers false.
    invalidate();
    return start<CloudWalletListRequest<typename Cache::AsyncRequest>>(std::move(completion), true);
}

template <class Cache>
bool CloudCacheOf<Cache>::downloadFile(const wchar_t* name, const wchar_t* localPath,
                                       cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::downloadRequest>(name, localPath, std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* knownVersion,
                                     cpplib::TCRefPtr<Completion> completion)
{
    // A null name or path is refused before a request exists, so the completion is never called; a
    // null knownVersion passes and becomes empty, meaning no known version.
    if (!name || !localPath)
        return false;
    return start<typename Cache::uploadRequest>(name, localPath, knownVersion, std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<CloudDoesFileExistRequest<CloudNamedRequest<typename Cache::AsyncRequest>>>(name,
                                                                                             std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<CloudGetVersionRequest<CloudNamedRequest<typename Cache::AsyncRequest>>>(name, std::move(completion));
}

template <class Cache>
bool CloudCacheOf<Cache>::deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion)
{
    return start<typename Cache::deleteFileRequest>(name, std::move(completion));
}

} // namespace Sync
