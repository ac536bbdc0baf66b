#pragma once
#include "base/CRefCount.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "base/http/HTTPClient.h"
#include "rest/SecretText.h"
#include "synclocations/cloudcache/CloudFileService.h"
#include "synclocations/filecache/CloudFileCache.h"

#include <string>
#include <vector>

namespace Sync {

template <class Cache>
class CloudCacheRequest;

// What the caches of the cloud drives share: one account's refresh token (wiped when replaced or
// freed) and name, the file list and the observers told of its changes.
class CloudCache : public CloudFileService {
public:
    using Observer = cpprestlib::CompletionBlock<cpplib::TCRefPtr<FileCacheChanges>>;

    void invalidate() { m_fileCache->setStale(true); }

    void addObserver(cpplib::TCRefPtr<Observer> observer);

    const std::wstring& refreshToken() const { return m_refreshToken.text(); }
    const std::wstring& displayName() const { return m_displayName; }
    // The error text of the last failed call to the service (the cache's own when it could not
    // call it).
    const std::wstring& lastErrorText() const { return m_lastErrorText; }
    const cpplib::TCRefPtr<CloudFileCache>& fileCache() const { return m_fileCache; }

    // Tests give every client the cache makes from now on an HTTP client that fails where they
    // need it to.
    void setHTTPClientForTesting(cpplib::TCRefPtr<cpprestlib::HTTPClient> client)
    {
        m_testHTTPClient = std::move(client);
    }

protected:
    CloudCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken);
    ~CloudCache() override;

    void notifyObservers(const cpplib::TCRefPtr<FileCacheChanges>& changes);
    // Keeps the client's refresh token; the one it replaces is wiped.
    template <class Client>
    void keepRefreshTokenOf(Client& client)
    {
        std::wstring token;
        client.getTokens(nullptr, &token, nullptr, nullptr);
        m_refreshToken = std::move(token);
    }

    cpplib::PlatformFactory* m_platform;
    cpprestlib::SecretText m_refreshToken;
    std::wstring m_displayName;
    std::wstring m_lastErrorText;
    cpplib::TCRefPtr<CloudFileCache> m_fileCache;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> m_testHTTPClient;

private:
    template <class Cache>
    friend class CloudCacheRequest;

    std::vector<cpplib::TCRefPtr<Observer>> m_observers;
};

} // namespace Sync
