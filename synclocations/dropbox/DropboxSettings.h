#pragma once
#include <QString>

#include <optional>
#include <string>

// The Dropbox revisions per account and wallet file: the one last downloaded
// ("LastDownloadCloudRev") and the one at the last completed sync ("LastSyncCloudRev"), kept in
// "DropboxSettings.plist" in the sync data folder. The file is read once per process (missing or
// unreadable: an empty store) and rewritten whole, under a temporary name renamed over it, by
// every setter given a revision. One lock guards the dictionary and its write, so the sync thread
// and the windows' background threads may use it at once. Files are keyed by the last component
// of the name given.
class DropboxSettings {
public:
    static std::optional<QString> getLastDownloadCloudRevForUid(const QString& uid, const QString& fileName);
    static std::optional<QString> getLastSyncCloudRevForUid(const QString& uid, const QString& fileName);
    // Nullopt changes nothing and writes nothing.
    static void setLastDownloadCloudRev(const std::optional<QString>& revision, const QString& uid,
                                        const QString& fileName);
    static void setLastSyncCloudRev(const std::optional<QString>& revision, const QString& uid,
                                    const QString& fileName);

    static QString filePath();
    // Tests: forget what was read, so the next use reads the file again.
    static void forgetForTesting();
    // Tests that play two computers in one process: each keeps its own file (empty: the usual one).
    static void useFileForTesting(const QString& path);
};

namespace Sync {

// The core's accessors: nothing stored reads as ""; a setter always stores, "" included.
std::wstring getLastDownloadCloudRev(const std::wstring& uid, const std::wstring& fileName);
std::wstring getLastSyncCloudRev(const std::wstring& uid, const std::wstring& fileName);
void setLastDownloadCloudRev(const std::wstring& uid, const std::wstring& fileName, const std::wstring& revision);
void setLastSyncCloudRev(const std::wstring& uid, const std::wstring& fileName, const std::wstring& revision);

} // namespace Sync
