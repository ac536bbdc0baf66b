#pragma once
#include "base/FileSystem.h"
#include "rest/CloudCompletionArgs.h"
#include "rest/SecretText.h"
#include "synclocations/cloudcache/CloudCache.h"
#include "synclocations/cloudcache/CloudCacheOf.h"
#include "synclocations/cloudcache/CloudRequest.h"

namespace Sync {

// A text member of a service's record; empty when it is missing.
std::wstring recordText(const cpprestlib::Value& record, const wchar_t* name);

// A request of a cloud cache: what the service needs first (unless it is a log-in), then its own
// step, `execute`.
template <class Cache>
class CloudCacheRequest : public CloudRequest {
public:
    using CacheType = Cache;
    using ClientArgs = cpplib::TCRefPtr<cpprestlib::CloudCompletionArgs>;

protected:
    CloudCacheRequest(cpplib::TCRefPtr<Cache> cache, cpplib::TCRefPtr<Completion> completion, bool refreshFirst)
        : CloudRequest(std::move(completion)), m_platform(cache->m_platform), m_cache(std::move(cache)),
          m_fileCache(m_cache->m_fileCache), m_refreshFirst(refreshFirst)
    {}

    virtual bool execute() = 0;

    // The client's completion calls the method of this request's own class.
    template <class T>
    cpplib::TCRefPtr<cpprestlib::CloudCompletion> handler(void (T::*method)(ClientArgs))
    {
        return new cpprestlib::RCMethodBlock<T, ClientArgs>(static_cast<T*>(this), method);
    }

    // Commits the listing's records (their name, "id" and version members) to the file cache and
    // tells the observers what changed.
    void commitListing(const cpplib::TCRefPtr<cpprestlib::Value>& items, const wchar_t* nameKey,
                       const wchar_t* versionKey)
    {
        const cpplib::TCRefPtr<cpprestlib::Value> listing = CloudFileCache::beginListing();
        for (size_t i = 0; items && i < items->getCount(); ++i) {
            const cpplib::TCRefPtr<cpprestlib::Value> item = items->getAt(int(i));
            const std::wstring id = recordText(*item, L"id");
            const std::wstring version = recordText(*item, versionKey);
            CloudFileCache::addListingEntry(listing, recordText(*item, nameKey), &id, &version);
        }
        const cpplib::TCRefPtr<FileCacheChanges> changes = m_fileCache->commitListing(listing);
        if (changes && changes->hasChanges())
            m_cache->notifyObservers(changes);
    }

    // Delivers the result, then tells the observers of the changes (the completion may drop the
    // caller's last reference to the cache).
    void deliverThenNotify(cpplib::TCRefPtr<CloudResultArgs> result, const cpplib::TCRefPtr<FileCacheChanges>& changes)
    {
        const cpplib::TCRefPtr<Cache> cache = m_cache;
        this->deliver(std::move(result));
        cache->notifyObservers(changes);
    }

    cpplib::TCRefPtr<cpplib::File> localFile(const std::wstring& path) const
    {
        return m_platform->getFileSystem()->makeFile(path.c_str());
    }

    cpplib::PlatformFactory* m_platform;
    cpplib::TCRefPtr<Cache> m_cache;
    cpplib::TCRefPtr<CloudFileCache> m_fileCache;
    const bool m_refreshFirst;
};

// A log-in: no listing first.
template <class Request>
class CloudLoginRequest : public Request {
public:
    CloudLoginRequest(cpplib::TCRefPtr<typename Request::CacheType> cache,
                      cpplib::TCRefPtr<typename Request::Completion> completion)
        : Request(std::move(cache), std::move(completion), false)
    {}
};

// A log-in with a refresh token kept from an earlier one (empty: the cache's own).
template <class Login>
class CloudConnectRequest : public Login {
public:
    CloudConnectRequest(cpplib::TCRefPtr<typename Login::CacheType> cache, const wchar_t* refreshToken,
                        cpplib::TCRefPtr<typename Login::Completion> completion)
        : Login(std::move(cache), std::move(completion)),
          m_refreshToken(std::wstring(refreshToken ? refreshToken : L""))
    {}

protected:
    const cpprestlib::SecretText m_refreshToken;
};

// The requests on one named file.
template <class Request>
class CloudNamedRequest : public Request {
public:
    CloudNamedRequest(cpplib::TCRefPtr<typename Request::CacheType> cache, const wchar_t* name,
                      cpplib::TCRefPtr<typename Request::Completion> completion)
        : Request(std::move(cache), std::move(completion), true), m_name(name ? name : L"")
    {}

protected:
    const std::wstring m_name;
};

// The requests that move a named file between the service and a local path.
template <class Named>
class CloudFileTransferRequest : public Named {
public:
    CloudFileTransferRequest(cpplib::TCRefPtr<typename Named::CacheType> cache, const wchar_t* name,
                             const wchar_t* localPath, const wchar_t* knownVersion,
                             cpplib::TCRefPtr<typename Named::Completion> completion)
        : Named(std::move(cache), name, std::move(completion)), m_localPath(localPath ? localPath : L""),
          m_knownVersion(knownVersion ? knownVersion : L"")
    {}
    CloudFileTransferRequest(cpplib::TCRefPtr<typename Named::CacheType> cache, const wchar_t* name,
                             const wchar_t* localPath, cpplib::TCRefPtr<typename Named::Completion> completion)
        : CloudFileTransferRequest(std::move(cache), name, localPath, nullptr, std::move(completion))
    {}

protected:
    const std::wstring m_localPath;
    const std::wstring m_knownVersion; // an upload's: the version the caller last saw
};

// The requests the fresh file list answers alone.

template <class Request>
class CloudWalletListRequest : public Request {
public:
    using Request::Request;

protected:
    bool execute() override
    {
        return this->deliver(new typename Request::CacheType::GetWalletListArgs(this->m_fileCache->getWalletList()));
    }
};

template <class Named>
class CloudDoesFileExistRequest : public Named {
public:
    using Named::Named;

protected:
    bool execute() override
    {
        return this->deliver(
            new typename Named::CacheType::DoesExistArgs(!this->m_fileCache->getFileId(this->m_name).empty()));
    }
};

template <class Named>
class CloudGetVersionRequest : public Named {
public:
    using Named::Named;

protected:
    bool execute() override
    {
        const std::wstring version = this->m_fileCache->getVersion(this->m_name);
        if (version.empty())
            return this->fail(NotFound);
        return this->deliver(new typename Named::CacheType::GetVersionArgs(version));
    }
};

} // namespace Sync
