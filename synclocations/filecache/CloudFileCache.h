#pragma once
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "rest/Value.h"
#include "synclocations/filecache/FileCacheChanges.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Sync {

// What the program last knew of the files in one cloud account's application folder: each file's
// name, the service's id and its version tag. With a cache folder the knowledge is kept in
// "CachedMetadata.json" and each downloaded or uploaded file has a local copy beside its version
// file ("<name>.json"); without one it lives in memory for the life of the process.
// Names are compared ignoring the case of A-Z.
class CloudFileCache : public cpplib::CRefCount {
public:
    using Changes = cpplib::TCRefPtr<FileCacheChanges>;

    CloudFileCache(cpplib::PlatformFactory* platform, const cpplib::TCRefPtr<cpplib::Folder>& folder);

    bool isStale() const { return m_stale; }
    void setStale(bool stale) { m_stale = stale; }

    // Empty when the file has no record or the record no such member.
    std::wstring getFileId(const std::wstring& name);
    std::wstring getVersion(const std::wstring& name);
    // The names ending in ".cwlt" (any case), in record order.
    std::vector<std::wstring> getWalletList();

    static cpplib::TCRefPtr<cpprestlib::Value> beginListing();
    static bool addListingEntry(const cpplib::TCRefPtr<cpprestlib::Value>& listing, const std::wstring& name,
                                const std::wstring* fileId, const std::wstring* version);
    // Compares the service's listing with what was known and keeps it when anything differs.
    Changes commitListing(const cpplib::TCRefPtr<cpprestlib::Value>& listing);

    Changes updateFile(const std::wstring& name, const std::wstring* fileId, const std::wstring* version);
    // After a download or an update: the version, and (with a folder) the local copy.
    bool storeLocalCopy(const std::wstring& name, const std::wstring& localPath, const std::wstring& version);
    // After uploading a new file.
    Changes addFile(const std::wstring& name, const std::wstring& localPath, const std::wstring& fileId,
                    const std::wstring& version);
    Changes removeFile(const std::wstring& name);
    Changes deleteFile(const std::wstring& name);
    // Copies the local copy over the destination when it has the recorded version.
    bool getCachedCopy(const std::wstring& name, const std::wstring& destinationPath, std::wstring& version);

    // A name that can be a file of the cache folder: not "." or "..", no "/" and no NUL. Other
    // names are kept in the metadata only, so a listed "../x" never writes outside the folder.
    static bool isLocalCopyName(const std::wstring& name);

private:
    cpprestlib::Value& metadataLocked();
    void saveMetadataLocked();
    Changes updateFileLocked(const std::wstring& name, const std::wstring* fileId, const std::wstring* version);
    Changes removeFileLocked(const std::wstring& name);
    int findLocked(const std::wstring& name);
    // The name as the record spells it (the local copy's name), else as given.
    std::wstring recordedName(const std::wstring& name);
    std::optional<std::wstring> copyPath(const std::wstring& recorded) const;
    bool writeLocalCopy(const std::wstring& name, const std::wstring& localPath, const std::wstring& version);
    bool isCachedCopyCurrent(const std::wstring& name);

    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    cpplib::TCRefPtr<cpplib::Folder> m_folder;
    std::wstring m_folderPath;
    std::wstring m_metadataPath;
    cpplib::TCRefPtr<cpprestlib::Value> m_metadata;
    std::mutex m_lock;
    std::atomic<bool> m_stale = true;
};

} // namespace Sync
