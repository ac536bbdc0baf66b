#include "synclocations/onedrive/OneDriveCacheRequests.h"

#include "base/FileSystem.h"

namespace Sync {

using cpplib::TCRefPtr;
using cpprestlib::OneDrive;

namespace {

std::wstring textOf(const cpprestlib::Value& record, const wchar_t* name)
{
    return record.getMember(name)->getString();
}

TCRefPtr<cpplib::File> fileAt(cpplib::PlatformFactory* platform, const std::wstring& path)
{
    return platform->getFileSystem()->makeFile(path.c_str());
}

} // namespace

OneDriveCache::AsyncRequest::AsyncRequest(TCRefPtr<OneDriveCache> cache, TCRefPtr<Completion> completion,
                                          bool refreshFirst)
    : CloudRequest(std::move(completion)), m_platform(cache->m_platform), m_cache(std::move(cache)),
      m_fileCache(m_cache->m_fileCache), m_refreshFirst(refreshFirst)
{}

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
    const TCRefPtr<cpprestlib::Value> listing = CloudFileCache::beginListing();
    if (auto* list = dynamic_cast<OneDrive::GetFileListCompletionArgs*>(args.get()); list && list->getItems()) {
        const TCRefPtr<cpprestlib::Value> items = list->getItems();
        for (size_t i = 0; i < items->getCount(); ++i) {
            const TCRefPtr<cpprestlib::Value> item = items->getAt(int(i));
            const std::wstring id = textOf(*item, L"id");
            const std::wstring cTag = textOf(*item, L"cTag");
            CloudFileCache::addListingEntry(listing, textOf(*item, L"name"), &id, &cTag);
        }
    }
    const TCRefPtr<FileCacheChanges> changes = m_fileCache->commitListing(listing);
    if (changes && changes->hasChanges())
        m_cache->notifyObservers(changes);
    if (!execute())
        fail(GeneralFailure);
}

void OneDriveCache::AsyncRequest::failWith(const OneDrive::CompletionArgs& args, bool keepText)
{
    if (keepText)
        m_cache->m_lastErrorText = args.getMessage();
    fail(resultForStatus(args.getStatus()));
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
    m_cache->m_client->getTokens(nullptr, &m_cache->m_refreshToken, nullptr, nullptr);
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
    m_cache->m_displayName = textOf(user, L"displayName");
    m_cache->m_userPrincipalName = textOf(user, L"userPrincipalName");
    m_cache->m_userId = textOf(user, L"id");
    deliver(new LoginResultArgs(m_cache->m_refreshToken, m_cache->m_userId, m_cache->m_displayName,
                                m_cache->m_userPrincipalName));
}

bool OneDriveCache::connectRequest::execute()
{
    m_cache->m_client = nullptr;
    if (!m_refreshToken.empty())
        m_cache->m_refreshToken = m_refreshToken;
    const TCRefPtr<OneDrive> client = m_cache->newClient(true);
    return client->getUserInfo(handler(&connectRequest::accountRead));
}

bool OneDriveCache::getWalletListRequest::execute()
{
    return deliver(new GetWalletListArgs(m_fileCache->getWalletList()));
}

bool OneDriveCache::downloadRequest::execute()
{
    const TCRefPtr<cpplib::File> destination = fileAt(m_platform, m_localPath);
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
    m_fileCache->updateFile(m_name, nullptr, &download->getCTag());
    deliver(new DownloadArgs(download->getCTag()));
}

bool OneDriveCache::uploadRequest::execute()
{
    const TCRefPtr<cpplib::File> source = fileAt(m_platform, m_localPath);
    const std::wstring itemId = m_fileCache->getFileId(m_name);
    if (!m_cache->m_client)
        m_cache->newClient(true);
    if (itemId.empty())
        return m_cache->m_client->uploadFile(source, L"approot", m_name.c_str(), handler(&uploadRequest::created));
    return m_cache->m_client->updateFile(source, itemId.c_str(),
                                         m_expectedVersion.empty() ? nullptr : m_expectedVersion.c_str(),
                                         handler(&uploadRequest::updated));
}

void OneDriveCache::uploadRequest::created(ClientArgs args)
{
    auto* upload = dynamic_cast<OneDrive::UploadFileCompletionArgs*>(args.get());
    if (!args->getSuccess() || !upload) {
        failWith(*args);
        return;
    }
    const TCRefPtr<FileCacheChanges> changes =
        m_fileCache->updateFile(m_name, &upload->getItemId(), &upload->getCTag());
    // Keep the cache alive past the completion, which may drop the caller's last reference.
    const TCRefPtr<OneDriveCache> cache = m_cache;
    deliver(new UploadArgs(upload->getCTag()));
    cache->notifyObservers(changes);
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
    m_fileCache->updateFile(m_name, nullptr, &update->getCTag());
    deliver(new UploadArgs(update->getCTag()));
}

bool OneDriveCache::doesFileExistRequest::execute()
{
    return deliver(new DoesExistArgs(!m_fileCache->getFileId(m_name).empty()));
}

bool OneDriveCache::getVersionRequesst::execute()
{
    const std::wstring version = m_fileCache->getVersion(m_name);
    if (version.empty())
        return fail(NotFound);
    return deliver(new GetVersionArgs(version));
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
    const TCRefPtr<OneDriveCache> cache = m_cache;
    deliver(new ODResultArgs(Success));
    cache->notifyObservers(changes);
}

} // namespace Sync
