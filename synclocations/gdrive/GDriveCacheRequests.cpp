/*
 * Carries out the cache's requests as chains of client calls, where each handler starts the next
 * call or ends the request with a result. begin() makes sure of the client id, the application
 * folder and a fresh listing, and then calls execute(), which each kind of request supplies. The
 * client, folder id, tokens and file list live on the cache, so later requests can skip steps
 * already done. When a step started inside a handler returns false, that handler turns it into a
 * failure.
 */
#include "synclocations/gdrive/GDriveCacheRequests.h"

#include "base/FileSystem.h"

namespace Sync {

using cpplib::TCRefPtr;
using cpprestlib::GoogleDrive;

namespace {

// The folder record carries the application's property, exactly.
bool isApplicationFolder(const cpprestlib::Value& record)
{
    // Key and value must sit in the same property entry; the key with any other value does not
    // count.
    const TCRefPtr<cpprestlib::Value> properties = record.getMember(L"properties");
    for (size_t i = 0; i < properties->getCount(); ++i) {
        const TCRefPtr<cpprestlib::Value> property = properties->getAt(int(i));
        if (recordText(*property, L"key") == GDriveCache::appFolderPropertyKey &&
            recordText(*property, L"value") == GDriveCache::appFolderPropertyValue)
            return true;
    }
    return false;
}

} // namespace

bool GDriveCache::AsyncRequest::begin()
{
    if (m_cache->m_registration.clientId.empty()) {
        m_cache->m_lastErrorText = L"This build of Kestrin cannot sign in to Google Drive: it was configured without "
                                   L"a Google client id (KESTRIN_GOOGLE_CLIENT_ID).";
        return fail(LoginIncomplete);
    }
    // A folder id that is already known is not looked up again. A request without m_refreshFirst
    // gets no client here, so its execute() must create one, as loginRequest::execute() does.
    if (!m_refreshFirst || !m_cache->m_appFolderId.empty())
        return continueAfterFolder();
    // A client left by an earlier request is reused with the tokens it holds; only a missing one
    // is built from the stored refresh token.
    if (!m_cache->m_client)
        m_cache->newClient(true);
    return client().getFileList(nullptr, GDriveCache::folderMimeType, handler(&AsyncRequest::onFolderList));
}

// The listing is fetched only while the file cache is marked stale, for example after an upload
// conflict; otherwise the request's own step starts at once.
bool GDriveCache::AsyncRequest::continueAfterFolder()
{
    if (m_refreshFirst && m_fileCache->isStale())
        return client().getFileList(m_cache->m_appFolderId.c_str(), nullptr, handler(&AsyncRequest::onFileList));
    return execute();
}

void GDriveCache::AsyncRequest::onFolderList(ClientArgs args)
{
    if (!args->getSuccess()) {
        fail(NotAuthorized);
        return;
    }
    auto* list = dynamic_cast<GoogleDrive::GetFileListCompletionArgs*>(args.get());
    if (!list || !list->getItems() || list->getItems()->getType() != cpprestlib::ValueType::Array) {
        fail(InternalLoginError);
        return;
    }
    const TCRefPtr<cpprestlib::Value> folders = list->getItems();
    // The first folder with the property wins, and the search ends there even if others carry it
    // too.
    for (size_t i = 0; i < folders->getCount(); ++i) {
        const TCRefPtr<cpprestlib::Value> folder = folders->getAt(int(i));
        if (isApplicationFolder(*folder)) {
            // Stored before going on, because continueAfterFolder() lists this folder and uploads
            // name it as their parent.
            m_cache->m_appFolderId = recordText(*folder, L"id");
            if (!continueAfterFolder())
                fail(GeneralFailure);
            return;
        }
    }
    // Reached only when no folder matched. The new one gets the property that
    // isApplicationFolder() looks for, so the next search finds it instead of creating another.
    if (!client().createFolder(GDriveCache::appFolderTitle, nullptr,
                               {{GDriveCache::appFolderPropertyKey, GDriveCache::appFolderPropertyValue}},
                               handler(&AsyncRequest::onCreateFolder)))
        fail(GeneralFailure);
}

void GDriveCache::AsyncRequest::onCreateFolder(ClientArgs args)
{
    auto* created = dynamic_cast<GoogleDrive::CreateFolderCompletionArgs*>(args.get());
    if (!args->getSuccess() || !created) {
        fail(InternalLoginError);
        return;
    }
    m_cache->m_appFolderId = created->getFolderId();
    if (!continueAfterFolder())
        fail(GeneralFailure);
}

void GDriveCache::AsyncRequest::onFileList(ClientArgs args)
{
    auto* list = dynamic_cast<GoogleDrive::GetFileListCompletionArgs*>(args.get());
    // A listing without its list is no listing: committed, it would empty the cache.
    if (!args->getSuccess() || !list || !list->getItems()) {
        fail(GeneralFailure);
        return;
    }
    // The file's title becomes its name and its etag becomes its version, so the versions compared
    // later are etags. The commit has to precede execute(), which looks up file ids in this list.
    commitListing(list->getItems(), L"title", L"etag");
    if (!execute())
        fail(GeneralFailure);
}

// Drops the client and its tokens and starts one without the stored token, so the sign-in does not
// build on the previous account's authorization.
bool GDriveCache::loginRequest::execute()
{
    m_cache->m_client = nullptr;
    return m_cache->newClient(false)->login(handler(&loginRequest::onLogin));
}

void GDriveCache::loginRequest::onLogin(ClientArgs args)
{
    if (!args->getSuccess()) {
        // What the browser's redirect or the token exchange said, for the sign-in's window.
        m_cache->m_lastErrorText = args->getMessage();
        fail(NotAuthorized);
        return;
    }
    // Done before the user info is requested, because onUserInfo() delivers the cache's refresh
    // token as part of the result.
    m_cache->keepRefreshTokenOf(client());
    if (!client().getUserInfo(handler(&loginRequest::onUserInfo)))
        fail(InternalLoginError);
}

// Last step of both login and connect. The delivered folder id is empty unless an earlier request
// on this cache has found or created the folder.
void GDriveCache::loginRequest::onUserInfo(ClientArgs args)
{
    auto* info = dynamic_cast<GoogleDrive::GetUserInfoCompletionArgs*>(args.get());
    if (!args->getSuccess() || !info || !info->getUser()) {
        m_cache->m_lastErrorText = args->getMessage();
        // No answer at all is a service out of reach, not an account that lost its authorization.
        fail(args->getStatus() == 0 ? GeneralFailure : NotAuthorized);
        return;
    }
    const TCRefPtr<cpprestlib::Value> user = info->getUser()->getMember(L"user");
    m_cache->m_displayName = recordText(*user, L"displayName");
    m_cache->m_emailAddress = recordText(*user, L"emailAddress");
    m_cache->m_permissionId = recordText(*user, L"permissionId");
    deliver(new GDriveCache::LoginResultArgs(m_cache->m_appFolderId, m_cache->m_refreshToken.text(),
                                             m_cache->m_permissionId, m_cache->m_displayName, m_cache->m_emailAddress));
}

// A given token must replace the stored one before newClient(true) reads it; an empty one keeps
// what is stored. The user info call then shows whether the service accepts the token.
bool GDriveCache::connectRequest::execute()
{
    m_cache->m_client = nullptr;
    if (!m_refreshToken.empty())
        m_cache->m_refreshToken = m_refreshToken;
    return m_cache->newClient(true)->getUserInfo(handler(&connectRequest::onUserInfo));
}

bool GDriveCache::downloadRequest::execute()
{
    const TCRefPtr<cpplib::File> destination = localFile(m_localPath);
    // A local copy that matches the recorded version completes the request without contacting the
    // drive.
    if (std::wstring version; m_fileCache->getCachedCopy(m_name, m_localPath, version))
        return deliver(new DownloadArgs(version));
    const std::wstring fileId = m_fileCache->getFileId(m_name);
    // The name is looked up only in the cached list, so an unknown one ends as NotFound without a
    // call to the service.
    if (fileId.empty())
        return fail(NotFound);
    return client().downloadFile(fileId.c_str(), nullptr, destination, handler(&downloadRequest::onDownload));
}

void GDriveCache::downloadRequest::onDownload(ClientArgs args)
{
    auto* download = dynamic_cast<GoogleDrive::DownloadFileCompletionArgs*>(args.get());
    if (!args->getSuccess() || !download) {
        fail(GeneralFailure);
        return;
    }
    // The result is ignored on purpose: the download already lies at m_localPath, so a failed copy
    // only means fetching it again later. The version recorded is the one the download reported.
    m_fileCache->storeLocalCopy(m_name, m_localPath, download->getTag());
    deliver(new DownloadArgs(download->getTag()));
}

// The cached id decides: a name without one is uploaded as a new file into the application folder,
// while a name with one, say id-a, updates that file in place and so creates no second file of the
// same title.
bool GDriveCache::uploadRequest::execute()
{
    const TCRefPtr<cpplib::File> source = localFile(m_localPath);
    const std::wstring fileId = m_fileCache->getFileId(m_name);
    if (fileId.empty())
        return client().uploadFile(source, m_cache->m_appFolderId.c_str(), nullptr, m_name.c_str(),
                                   handler(&uploadRequest::onUploadNew));
    // An empty known version is passed as null, so the update then names no version to be checked
    // against.
    return client().updateFile(source, fileId.c_str(), m_knownVersion.empty() ? nullptr : m_knownVersion.c_str(),
                               nullptr, handler(&uploadRequest::onUpdate));
}

void GDriveCache::uploadRequest::onUploadNew(ClientArgs args)
{
    auto* upload = dynamic_cast<GoogleDrive::UploadFileCompletionArgs*>(args.get());
    if (!args->getSuccess() || !upload) {
        fail(GeneralFailure);
        return;
    }
    const TCRefPtr<FileCacheChanges> changes =
        m_fileCache->addFile(m_name, m_localPath, upload->getId(), upload->getTag());
    deliverThenNotify(new UploadArgs(upload->getTag()), changes);
}

void GDriveCache::uploadRequest::onUpdate(ClientArgs args)
{
    auto* update = dynamic_cast<GoogleDrive::UpdateFileCompletionArgs*>(args.get());
    // The drive refuses a stale precondition when the upload session starts (a failed 412), or when
    // the content arrives (the conflict flag): both are the same conflict.
    if (args->getStatus() == 412 || (update && update->getConflict())) {
        // Marked before the failure is reported, so a request started in response already fetches
        // a new listing.
        m_fileCache->setStale(true);
        fail(Conflict);
        return;
    }
    if (!args->getSuccess() || !update) {
        fail(GeneralFailure);
        return;
    }
    // Records the new version along with the copy. Otherwise the next listing would report this
    // very upload as a change.
    m_fileCache->storeLocalCopy(m_name, m_localPath, update->getTag());
    deliver(new UploadArgs(update->getTag()));
}

bool GDriveCache::deleteFileRequest::execute()
{
    const std::wstring fileId = m_fileCache->getFileId(m_name);
    if (fileId.empty())
        return fail(NotFound);
    return client().deleteFile(fileId.c_str(), handler(&deleteFileRequest::onDelete));
}

void GDriveCache::deleteFileRequest::onDelete(ClientArgs args)
{
    if (!args->getSuccess()) {
        fail(GeneralFailure);
        return;
    }
    // The record goes only after the service has confirmed the deletion; a failed request leaves
    // the cache as it was.
    const TCRefPtr<FileCacheChanges> changes = m_fileCache->removeFile(m_name);
    deliverThenNotify(new ResultArgs(Success), changes);
}

} // namespace Sync
