#pragma once
#include "appkit/services/SyncEngineService.h"
#include "sync/CloudDriveCacheMakers.h"

// The sync engine as the shell sees it: a new build's first start raises the grace period before a
// cloud wallet's format is upgraded, and the security manager reads the saved set-up with the real
// cloud wallets (OneDrive, Google Drive, Dropbox, iCloud Drive) of its links.
class SyncEngine : public SyncEngineService {
public:
    // The cloud drives' wallets are read through caches of these makers.
    explicit SyncEngine(const Sync::CloudDriveCacheMakers& cloudDriveCaches) : m_cloudDriveCaches(cloudDriveCaches) {}

    void onSoftwareUpdate() override;
    std::unique_ptr<SyncLinksView> savedSyncLinks() override;

private:
    const Sync::CloudDriveCacheMakers& m_cloudDriveCaches;
};
