#include "synclocations/onedrive/OneDriveCache.h"

#include "synclocations/cloudcache/CloudCacheStarters.h"
#include "synclocations/onedrive/OneDriveCacheRequests.h"

namespace Sync {

template class CloudCacheOf<OneDriveCache>;

using cpplib::TCRefPtr;

OneDriveCache::OneDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                             cpprestlib::OneDriveEndpoints endpoints, cpprestlib::BrowserOpener openBrowser)
    : CloudCacheOf(platform, refreshToken), m_endpoints(std::move(endpoints)), m_openBrowser(std::move(openBrowser))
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
    if (m_testHTTPClient)
        m_client->setHTTPClientForTesting(m_testHTTPClient);
    return m_client;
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
        keepRefreshTokenOf(*m_client);
    out = m_refreshToken.text();
    return updated;
}

} // namespace Sync
