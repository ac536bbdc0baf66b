#include "synclocations/onedrive/OneDriveCache.h"

#include "synclocations/cloudcache/BlockingRequest.h"
#include "synclocations/onedrive/OneDriveCacheRequests.h"

#include <algorithm>

namespace Sync {

using cpplib::TCRefPtr;

OneDriveCache::OneDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                             cpprestlib::OneDriveEndpoints endpoints, cpprestlib::BrowserOpener openBrowser)
    : m_platform(platform), m_endpoints(std::move(endpoints)), m_openBrowser(std::move(openBrowser)),
      m_refreshToken(refreshToken ? refreshToken : L""), m_fileCache(new CloudFileCache(platform, nullptr))
{}

OneDriveCache::~OneDriveCache() = default;

uint32_t OneDriveCache::resultForStatus(uint32_t status)
{
    switch (status) {
    case 401: return NotAuthorized;
    case 404: return NotFound;
    case 412: return Conflict;
    case 501: return NotImplemented;
    default: return GeneralFailure;
    }
}

const TCRefPtr<cpprestlib::OneDrive>& OneDriveCache::newClient(bool withStoredToken)
{
    m_client = new cpprestlib::OneDrive(m_platform, clientId, m_endpoints, m_openBrowser);
    if (withStoredToken)
        m_client->setTokens(L"", m_refreshToken.c_str(), 1, 1);
    return m_client;
}

bool OneDriveCache::startRequest(TCRefPtr<AsyncRequest> request) { return request->startFromStarter(); }

bool OneDriveCache::login(TCRefPtr<Completion> completion)
{
    return startRequest(new loginRequest(this, std::move(completion)));
}

bool OneDriveCache::connect(const wchar_t* refreshToken, TCRefPtr<Completion> completion)
{
    return startRequest(new connectRequest(this, refreshToken, std::move(completion)));
}

bool OneDriveCache::getWalletList(TCRefPtr<Completion> completion)
{
    invalidate();
    return startRequest(new getWalletListRequest(this, std::move(completion), true));
}

bool OneDriveCache::downloadFile(const wchar_t* name, const wchar_t* localPath, TCRefPtr<Completion> completion)
{
    return startRequest(new downloadRequest(this, name, localPath, std::move(completion)));
}

bool OneDriveCache::uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* expectedVersion,
                               TCRefPtr<Completion> completion)
{
    if (!name || !localPath)
        return false;
    return startRequest(new uploadRequest(this, name, localPath, expectedVersion, std::move(completion)));
}

bool OneDriveCache::doesFileExist(const wchar_t* name, TCRefPtr<Completion> completion)
{
    return startRequest(new doesFileExistRequest(this, name, std::move(completion)));
}

bool OneDriveCache::getVersion(const wchar_t* name, TCRefPtr<Completion> completion)
{
    return startRequest(new getVersionRequesst(this, name, std::move(completion)));
}

bool OneDriveCache::deleteFile(const wchar_t* name, TCRefPtr<Completion> completion)
{
    return startRequest(new deleteFileRequest(this, name, std::move(completion)));
}

bool OneDriveCache::getCachedWalletList(std::vector<std::wstring>& out)
{
    out = m_fileCache->getWalletList();
    return true;
}

bool OneDriveCache::wasRefreshTokenUpdated() const { return m_client && m_client->refreshTokenUpdated(); }

bool OneDriveCache::getUpdatedRefreshToken(std::wstring& out)
{
    const bool updated = wasRefreshTokenUpdated();
    if (updated)
        m_client->getTokens(nullptr, &m_refreshToken, nullptr, nullptr);
    out = m_refreshToken;
    return updated;
}

void OneDriveCache::addObserver(TCRefPtr<Observer> observer) { m_observers.push_back(std::move(observer)); }

void OneDriveCache::removeObserver(const TCRefPtr<Observer>& observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void OneDriveCache::notifyObservers(const TCRefPtr<FileCacheChanges>& changes)
{
    const std::vector<TCRefPtr<Observer>> observers = m_observers;
    for (const TCRefPtr<Observer>& observer : observers)
        observer->invoke(changes);
}

uint32_t OneDriveCache::downloadCloudWallet(const wchar_t* name, const wchar_t* localPath, std::wstring& version)
{
    TCRefPtr<ODResultArgs> payload;
    const uint32_t result = runBlocking<ODResultArgs>(
        [&](TCRefPtr<Completion> completion) { return downloadFile(name, localPath, std::move(completion)); },
        &payload);
    version.clear();
    if (auto* download = dynamic_cast<DownloadArgs*>(payload.get()))
        version = download->version;
    return result;
}

uint32_t OneDriveCache::uploadCloudWallet(const wchar_t* localPath, const wchar_t* name, const wchar_t* expectedVersion)
{
    return runBlocking<ODResultArgs>([&](TCRefPtr<Completion> completion) {
        return uploadFile(name, localPath, expectedVersion, std::move(completion));
    });
}

uint32_t OneDriveCache::doesFileExist(const wchar_t* name, bool& exists)
{
    TCRefPtr<ODResultArgs> payload;
    const uint32_t result = runBlocking<ODResultArgs>(
        [&](TCRefPtr<Completion> completion) { return doesFileExist(name, std::move(completion)); }, &payload);
    if (auto* found = dynamic_cast<DoesExistArgs*>(payload.get()))
        exists = found->exists;
    return result;
}

uint32_t OneDriveCache::isOneDriveAccessible(const wchar_t* refreshToken)
{
    return runBlocking<ODResultArgs>(
        [&](TCRefPtr<Completion> completion) { return connect(refreshToken, std::move(completion)); });
}

} // namespace Sync
