#include "synclocations/onedrive/OneDriveCacheRequests.h"

#include "base/FileSystem.h"

namespace Sync {

using cpplib::TCRefPtr;
using cpprestlib::OneDrive;

bool OneDriveCache::AsyncRequest::begin()
{
    if (!m_refreshFirst || !m_fileCache->isStale())
        return execute();
    if (!m_cache->m_client)
        m_cache->newClient(true);
    return m_cache->m_client->getFileList(L"approot", {L"id", L"name", L"cTag"}, handler(&AsyncRequest::listed));
}

void OneDriveCache::AsyncRequest::listed(ClientArgs args)
{
    if (!args->getSuccess()) {
        failWith(*args);
        return;
    }
    auto* list = dynamic_cast<OneDrive::GetFileListCompletionArgs*>(args.get());
    // A listing without its list is no listing: committed, it would empty the cache.
    if (!list || !list->getItems()) {
        fail(GeneralFailure);
        return;
    }
    commitListing(list->getItems(), L"name", L"cTag");
    if (!execute())
        fail(GeneralFailure);
}

void OneDriveCache::AsyncRequest::failWith(const OneDrive::CompletionArgs& args, bool keepText)
{
    if (keepText)
        m_cache->m_lastErrorText = args.getMessage();
    fail(OneDriveCache::resultForStatus(args.getStatus()));
}

bool OneDriveCache::loginRequest::execute()
{
    const TCRefPtr<OneDrive> client = m_cache->newClient(false);
    return client->login(handler(&loginRequest::signedIn));
}

void OneDriveCache::loginRequest::signedIn(ClientArgs args)
{
    if (!args->getSuccess()) {
        m_cache->m_lastErrorText = args->getMessage();
        fail(NotAuthorized);
        return;
    }
    m_cache->keepRefreshTokenOf(*m_cache->m_client);
    if (!m_cache->m_client->getUserInfo(handler(&loginRequest::accountRead)))
        fail(InternalLoginError);
}

void OneDriveCache::loginRequest::accountRead(ClientArgs args)
{
    auto* account = dynamic_cast<OneDrive::GetUserInfoCompletionArgs*>(args.get());
    if (!args->getSuccess() || !account || !account->getUser()) {
        m_cache->m_lastErrorText = args->getMessage();
        // No answer at all is a service out of reach, not an account that lost its authorization.
        fail(args->getStatus() == 0 ? GeneralFailure : NotAuthorized);
        return;
    }
    const cpprestlib::Value& user = *account->getUser();
    m_cache->m_displayName = recordText(user, L"displayName");
    m_cache->m_userPrincipalName = recordText(user, L"userPrincipalName");
    m_cache->m_userId = recordText(user, L"id");
    deliver(new OneDriveCache::LoginResultArgs(m_cache->m_refreshToken.text(), m_cache->m_userId,
                                               m_cache->m_displayName, m_cache->m_userPrincipalName));
}

bool OneDriveCache::connectRequest::execute()
{
    m_cache->m_client = nullptr;
    if (!m_refreshToken.empty())
        m_cache->m_refreshToken = m_refreshToken;
    const TCRefPtr<OneDrive> client = m_cache->newClient(true);
    return client->getUserInfo(handler(&connectRequest::accountRead));
}

bool OneDriveCache::downloadRequest::execute()
{
    const TCRefPtr<cpplib::File> destination = localFile(m_localPath);
    const std::wstring itemId = m_fileCache->getFileId(m_name);
    if (itemId.empty())
        return fail(NotFound);
    if (!m_cache->m_client)
        m_cache->newClient(true);
    return m_cache->m_client->downloadFile(itemId.c_str(), nullptr, destination, handler(&downloadRequest::downloaded));
}

void OneDriveCache::downloadRequest::downloaded(ClientArgs args)
{
    auto* download = dynamic_cast<OneDrive::DownloadFileCompletionArgs*>(args.get());
    if (!args->getSuccess() || !download) {
        failWith(*args);
        return;
    }
    m_fileCache->updateFile(m_name, nullptr, &download->getTag());
    deliver(new DownloadArgs(download->getTag()));
}

bool OneDriveCache::uploadRequest::execute()
{
    const TCRefPtr<cpplib::File> source = localFile(m_localPath);
    const std::wstring itemId = m_fileCache->getFileId(m_name);
    if (!m_cache->m_client)
        m_cache->newClient(true);
    if (itemId.empty())
        return m_cache->m_client->uploadFile(source, L"approot", m_name.c_str(), handler(&uploadRequest::created));
    return m_cache->m_client->updateFile(source, itemId.c_str(),
                                         m_knownVersion.empty() ? nullptr : m_knownVersion.c_str(),
                                         handler(&uploadRequest::updated));
}

void OneDriveCache::uploadRequest::created(ClientArgs args)
{
    auto* upload = dynamic_cast<OneDrive::UploadFileCompletionArgs*>(args.get());
    if (!args->getSuccess() || !upload) {
        failWith(*args);
        return;
    }
    const TCRefPtr<FileCacheChanges> changes = m_fileCache->updateFile(m_name, &upload->getId(), &upload->getTag());
    deliverThenNotify(new UploadArgs(upload->getTag()), changes);
}

void OneDriveCache::uploadRequest::updated(ClientArgs args)
{
    auto* update = dynamic_cast<OneDrive::UpdateFileCompletionArgs*>(args.get());
    if (update && update->getConflict()) {
        m_fileCache->setStale(true);
        fail(Conflict);
        return;
    }
    if (!args->getSuccess() || !update) {
        failWith(*args);
        return;
    }
    m_fileCache->updateFile(m_name, nullptr, &update->getTag());
    deliver(new UploadArgs(update->getTag()));
}

bool OneDriveCache::deleteFileRequest::execute()
{
    const std::wstring itemId = m_fileCache->getFileId(m_name);
    if (itemId.empty())
        return fail(NotFound);
    if (!m_cache->m_client)
        m_cache->newClient(true);
    return m_cache->m_client->deleteFile(itemId.c_str(), handler(&deleteFileRequest::deleted));
}

void OneDriveCache::deleteFileRequest::deleted(ClientArgs args)
{
    if (!args->getSuccess()) {
        failWith(*args, false);
        return;
    }
    const TCRefPtr<FileCacheChanges> changes = m_fileCache->removeFile(m_name);
    deliverThenNotify(new ResultArgs(Success), changes);
}

} // namespace Sync
