#pragma once
#include "appkit/services/SyncEngineService.h"
#include "sync/locations/SyncLocationKinds.h"

// The sync engine as the shell sees it: a new build's first start raises the grace period before a
// cloud wallet's format is upgraded, and the security manager reads the saved set-up with the real
// cloud wallets (OneDrive, Google Drive, Dropbox, iCloud Drive) of its links.
class SyncEngine : public SyncEngineService {
public:
    // The set-up is read with the locations' target classes; the cloud drives' wallets through caches
    // of their makers.
    explicit SyncEngine(const SyncLocationKinds& locations) : m_locations(locations) {}

    void onSoftwareUpdate() override;
    std::unique_ptr<SyncLinksView> savedSyncLinks() override;

private:
    const SyncLocationKinds& m_locations;
};
