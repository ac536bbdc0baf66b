#include "synclocations/gdrive/GDriveCache.h"

#include "synclocations/cloudcache/CloudCacheStarters.h"
#include "synclocations/gdrive/GDriveCacheRequests.h"

namespace Sync {

template class CloudCacheOf<GDriveResultArgs, GDriveCache>;

using cpplib::TCRefPtr;

namespace {

// The program's OAuth client registration with Google (an installed application, whose secret is
// not secret by Google's own account of such clients).
constexpr const wchar_t* kClientId = L"402718365904-k7q2m9x4c1v8b3n6p0r5t2w9y4z7a1d3.apps.googleusercontent.com";
constexpr const wchar_t* kClientSecret = L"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";

} // namespace

GDriveCache::GDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                         cpprestlib::GoogleDriveEndpoints endpoints, cpprestlib::BrowserOpener openBrowser)
    : CloudCacheOf(platform, refreshToken), m_endpoints(std::move(endpoints)), m_openBrowser(std::move(openBrowser))
{}

GDriveCache::~GDriveCache() = default;

const TCRefPtr<cpprestlib::GoogleDrive>& GDriveCache::newClient(bool withStoredToken)
{
    m_client = new cpprestlib::GoogleDrive(m_platform, kClientId, kClientSecret, m_endpoints, m_openBrowser);
    if (withStoredToken)
        m_client->setTokens(L"", m_refreshToken.c_str(), 1, 1);
    return m_client;
}

} // namespace Sync
