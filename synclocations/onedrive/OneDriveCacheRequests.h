#pragma once
#include "rest/OneDrive.h"
#include "synclocations/cloudcache/CloudCacheRequest.h"
#include "synclocations/onedrive/OneDriveCache.h"

namespace Sync {

// A request of the cache: the folder's listing first when the list is stale (unless it is a
// log-in), then its own step.
template <>
class CloudCacheOf<OneDriveCache>::AsyncRequest : public CloudCacheRequest<OneDriveCache> {
public:
    AsyncRequest(cpplib::TCRefPtr<OneDriveCache> cache, cpplib::TCRefPtr<Completion> completion, bool refreshFirst)
        : CloudCacheRequest(std::move(cache), std::move(completion), refreshFirst)
    {}

protected:
    bool begin() override;
    // On a failed call: the error text kept, the status's result code delivered.
    void failWith(const cpprestlib::OneDrive::CompletionArgs& args, bool keepText = true);

private:
    void listed(ClientArgs args);
};

template <>
class CloudCacheOf<OneDriveCache>::loginRequest : public CloudLoginRequest<AsyncRequest> {
public:
    using CloudLoginRequest::CloudLoginRequest;

protected:
    bool execute() override;
    void signedIn(ClientArgs args);
    void accountRead(ClientArgs args);
};

template <>
class CloudCacheOf<OneDriveCache>::connectRequest : public CloudConnectRequest<loginRequest> {
public:
    using CloudConnectRequest::CloudConnectRequest;

protected:
    bool execute() override;
};

using OneDriveNamedRequest = CloudNamedRequest<OneDriveCache::AsyncRequest>;

template <>
class CloudCacheOf<OneDriveCache>::downloadRequest : public CloudFileTransferRequest<OneDriveNamedRequest> {
public:
    using CloudFileTransferRequest::CloudFileTransferRequest;

protected:
    bool execute() override;
    void downloaded(ClientArgs args);
};

template <>
class CloudCacheOf<OneDriveCache>::uploadRequest : public CloudFileTransferRequest<OneDriveNamedRequest> {
public:
    using CloudFileTransferRequest::CloudFileTransferRequest;

protected:
    bool execute() override;
    void created(ClientArgs args);
    void updated(ClientArgs args);
};

template <>
class CloudCacheOf<OneDriveCache>::deleteFileRequest : public OneDriveNamedRequest {
public:
    using OneDriveNamedRequest::OneDriveNamedRequest;

protected:
    bool execute() override;
    void deleted(ClientArgs args);
};

} // namespace Sync
