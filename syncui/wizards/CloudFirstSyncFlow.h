#pragma once
#include "sync/SyncSetupModel.h"

#include <QObject>

#include <memory>
#include <vector>

class CloudWizardSteps;
class CloudServiceSyncSetupWindow;
class CloudSetupFirstSync;

// The cloud wizard's last pages: the location name saved with the target and the link in the
// set-up, the first sync of that link (with the wizard answering its password question) on the
// syncing page, and the complete page once it is over.
class CloudFirstSyncFlow : public QObject {
    Q_OBJECT
public:
    explicit CloudFirstSyncFlow(CloudWizardSteps& wizard);
    // Waits for a run still going: it asks the wizard for the password.
    ~CloudFirstSyncFlow() override;

    // The buttons of the pages this flow leads.
    void connectPages(CloudServiceSyncSetupWindow& window);
    // Saves the selected account's target and the wallet's link, then syncs it.
    void saveSetupAndBeginSync();
    // Runs the first sync of the links queued (the wizard ends when there are none).
    void synchronize();
    bool hasLinksToSync() const { return !m_walletTargetLinksToSync.empty(); }
    // Cancel on the syncing page: the run is asked to stop, or the wizard ends before it started.
    void cancel();

private:
    void pressedSyncButton();
    // Queues the link set up and runs the first sync with it.
    void synchronizeLink(const WalletTargetLink& link);
    void syncEnded();

    CloudWizardSteps& m_wizard;
    std::vector<WalletTargetLink> m_walletTargetLinksToSync;
    std::unique_ptr<CloudSetupFirstSync> m_firstSync;
};
