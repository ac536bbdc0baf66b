/*
 * Supplies Google Drive's versions of the request classes nested in CloudCacheOf. AsyncRequest
 * prepares the folder and listing in begin(), and the classes derived from it add their own step
 * in execute() and handle the answers. They must be declared before CloudCacheOf<GDriveCache> is
 * instantiated.
 */
#pragma once
#include "rest/GoogleDriveCompletionArgs.h"
#include "synclocations/cloudcache/CloudCacheRequest.h"
#include "synclocations/gdrive/GDriveCache.h"

namespace Sync {

// A request of the cache: the client, the application folder and a fresh list first (as the
// request needs them), then its own step.
template <>
class CloudCacheOf<GDriveCache>::AsyncRequest : public CloudCacheRequest<GDriveCache> {
public:
    AsyncRequest(cpplib::TCRefPtr<GDriveCache> cache, cpplib::TCRefPtr<Completion> completion, bool needsFolderAndList)
        : CloudCacheRequest(std::move(cache), std::move(completion), needsFolderAndList)
    {}

protected:
    bool begin() override;
    // Dereferences m_client unchecked, so it may be called only after begin() or execute() has set
    // one.
    cpprestlib::GoogleDrive& client() const { return *m_cache->m_client; }

private:
    bool continueAfterFolder();
    void onFolderList(ClientArgs args);
    void onCreateFolder(ClientArgs args);
    void onFileList(ClientArgs args);
};

// Has to follow AsyncRequest, since a base class must be complete.
template <>
class CloudCacheOf<GDriveCache>::loginRequest : public CloudLoginRequest<AsyncRequest> {
public:
    using CloudLoginRequest::CloudLoginRequest;

protected:
    bool execute() override;
    void onLogin(ClientArgs args);
    void onUserInfo(ClientArgs args);
};

// Derives from loginRequest to reuse onUserInfo(): both end with the same account details, but
// connecting skips the browser sign-in.
template <>
class CloudCacheOf<GDriveCache>::connectRequest : public CloudConnectRequest<loginRequest> {
public:
    using CloudConnectRequest::CloudConnectRequest;

protected:
    bool execute() override;
};

// The requests on one named file of the application folder.
using GDriveNamedRequest = CloudNamedRequest<GDriveCache::AsyncRequest>;

template <>
class CloudCacheOf<GDriveCache>::downloadRequest : public CloudFileTransferRequest<GDriveNamedRequest> {
public:
    using CloudFileTransferRequest::CloudFileTransferRequest;

protected:
    bool execute() override;
    void onDownload(ClientArgs args);
};

template <>
class CloudCacheOf<GDriveCache>::uploadRequest : public CloudFileTransferRequest<GDriveNamedRequest> {
public:
    using CloudFileTransferRequest::CloudFileTransferRequest;

protected:
    bool execute() override;
    void onUploadNew(ClientArgs args);
    void onUpdate(ClientArgs args);
};

// Needs only a name and no local path, hence the plain named request as its base.
template <>
class CloudCacheOf<GDriveCache>::deleteFileRequest : public GDriveNamedRequest {
public:
    using GDriveNamedRequest::GDriveNamedRequest;

protected:
    bool execute() override;
    void onDelete(ClientArgs args);
};

} // namespace Sync
