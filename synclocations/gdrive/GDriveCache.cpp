/*
 * Creates the Google Drive client that the cache's requests share, and instantiates the common
 * cloud cache code for this drive.
 */
#include "synclocations/gdrive/GDriveCache.h"

#include "synclocations/cloudcache/CloudCacheStarters.h"
#include "synclocations/gdrive/GDriveCacheRequests.h"

namespace Sync {

// The request specializations from GDriveCacheRequests.h must be declared before this line, since
// a class cannot be specialized after it has been instantiated.
template class CloudCacheOf<GDriveCache>;

using cpplib::TCRefPtr;

GDriveCache::GDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                         cpprestlib::GoogleDriveEndpoints endpoints, cpprestlib::BrowserOpener openBrowser,
                         GoogleClientRegistration registration)
    : CloudCacheOf(platform, refreshToken), m_endpoints(std::move(endpoints)), m_registration(std::move(registration)),
      m_openBrowser(std::move(openBrowser))
{}

GDriveCache::~GDriveCache() = default;

// Replaces m_client and returns a reference to that member, so the reference follows any later
// replacement.
const TCRefPtr<cpprestlib::GoogleDrive>& GDriveCache::newClient(bool withStoredToken)
{
    m_client = new cpprestlib::GoogleDrive(m_platform, m_registration.clientId.c_str(),
                                           m_registration.clientSecret.c_str(), m_endpoints, m_openBrowser);
    if (withStoredToken)
        m_client->setTokens(L"", m_refreshToken.c_str(), 1, 1);
    if (m_testHTTPClient)
        m_client->setHTTPClientForTesting(m_testHTTPClient);
    return m_client;
}

} // namespace Sync
