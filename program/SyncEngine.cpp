#include "program/SyncEngine.h"

#include "sync/run/SyncMain.h"
#include "sync/setup/SavedSyncLinks.h"

void SyncEngine::onSoftwareUpdate() { SyncMain::onSoftwareUpdate(); }

// A link's cloud wallet is made by its target's class, as the locations' table has it.
std::unique_ptr<SyncLinksView> SyncEngine::savedSyncLinks()
{
    return std::make_unique<SavedSyncLinks>(
        m_locations.targetClasses, [&locations = m_locations](const Target& target, const QString& wallet) {
            return locations.targetClasses.makeCloudWallet(target, wallet, locations.cloudDriveCaches);
        });
}
