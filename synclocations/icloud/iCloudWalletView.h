#pragma once
#include "sync/locations/ObjectHolder.h"
#include "sync/views/WorkingCopyView.h"

#include <memory>
#include <string>
#include <vector>

class iCloudClient;
class iCloudFileVersion;

namespace Sync {

class Log;
struct SyncLinkInfo;

// A wallet in iCloud Drive as the sync run sees it: the plain ".wlt" file of the local wallet's
// name is copied into a working copy, merged there and moved back when the merge changed it.
// Before the merge the unresolved conflict versions of the file are merged into the working copy
// (or saved beside the link's sync data when they cannot be); those are removed once the working
// copy has been put back.
class iCloudWalletView : public WorkingCopyView {
public:
    iCloudWalletView(TandrelSyncContext& context, const wchar_t* locationName, const std::wstring& walletPath,
                     ObjectHolder<iCloudClient> client);
    ~iCloudWalletView() override;

    // Puts the working copy back when it must be, then resolves and removes the conflict versions
    // that were merged or saved.
    void finish() override;
    // "Home on <location>", after the local wallet's file name.
    std::wstring getDisplayName() override;
    // The local wallet's name, under which the run knows its password.
    std::wstring getWalletName() override;
    // While the cloud-drive folder is missing (iCloud off): where it is expected and the setting
    // that names it; while it holds another account than the location's, that.
    std::wstring getLocationDetail() override;

    void prepare() override;
    void fetch(bool mustExist) override;
    void store() override;
    // Copies the iCloud file (the name, else the wallet's file name) into the working copy, once.
    bool copyFromRemote(const std::wstring& iCloudName = {});
    // Moves the working copy into iCloud (the name, else the wallet's file name).
    bool copyToRemote(const std::wstring& iCloudName = {});

    // Merges (merge true) the file's conflict versions into the working copy before the link's
    // merge; every version merged or saved is resolved at finish, one that is neither is kept for
    // the next run and logged. Without merging every version is resolved at finish.
    void handleConflictVersions(bool merge, const SyncLinkInfo& link, Log& log);

    const std::wstring& walletPath() const { return m_walletPath; }
    const ObjectHolder<iCloudClient>& client() const { return m_client; }
    // The iCloud file name: the wallet path's last component.
    std::wstring fileName() const;

private:
    using Versions = std::vector<std::shared_ptr<iCloudFileVersion>>;

    // Merges one version from its copy at conflictPath; true when it was merged or saved.
    bool mergeConflictVersion(const std::wstring& conflictPath, const std::wstring& lastSyncPath,
                              const SyncLinkInfo& link, Log& log);
    // Saves a copy of the version beside the link's sync data; true when one was saved.
    bool saveConflictCopy(const std::wstring& conflictPath, const SyncLinkInfo& link, Log& log);
    void resolveVersions();

    std::wstring m_walletPath;
    ObjectHolder<iCloudClient> m_client;
    bool m_downloaded = false;
    bool m_conflictsFetched = false;
    Versions m_pendingVersions;
    Versions m_versionsToResolve;
};

} // namespace Sync
