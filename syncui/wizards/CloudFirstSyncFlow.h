#pragma once
#include "sync/api/SyncResult.h"
#include "sync/setup/SyncSetupModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CloudAccountFlow;
class CloudServiceSyncSetupWindow;
class CloudSetupFirstSync;
class CloudWizardService;
class CloudWizardSteps;

// The cloud wizard's last pages: the location name saved with the account's target and the
// wallet's link in the set-up, the first sync of that link on the syncing page, and the complete
// page once it is over. It holds the link set up and the links the first sync runs.
class CloudFirstSyncFlow : public QObject {
    Q_OBJECT
public:
    using MakeRun = std::function<std::unique_ptr<CloudSetupFirstSync>()>;

    // The account is the account flow's; the run is made when the first sync starts. Before a link
    // is moved to another wallet path the set-up asks the delegate.
    CloudFirstSyncFlow(CloudWizardSteps& wizard, CloudWizardService& service, const CloudAccountFlow& account,
                       WalletPathChangeDelegate& pathChanges, MakeRun makeRun);
    // Waits for a run still going: it asks the wizard for the password.
    ~CloudFirstSyncFlow() override;

    // The buttons of the pages this flow leads; the wallet linked is the wizard's.
    void connectPages(CloudServiceSyncSetupWindow& window, std::function<QString()> walletPath);
    // Saves the account's target and the wallet's link, then syncs it.
    void saveSetupAndBeginSync(const QString& walletPath);
    // Runs the first sync of the links queued (the wizard ends when there are none).
    void synchronize();
    bool hasLinksToSync() const { return !m_walletTargetLinksToSync.empty(); }
    // Cancel on the syncing page: the run is asked to stop, or the wizard ends before it started.
    void cancel();
    // The link set up, once saved.
    const std::optional<WalletTargetLink>& completedSetupLink() const { return m_completedSetupLink; }
    void forgetCompletedLink() { m_completedSetupLink.reset(); }
    // The first sync of the link set up ended without syncing it (the sync log says why).
    bool firstSyncFailed() const { return m_firstSyncFailed; }

private:
    // Queues the link set up and runs the first sync with it.
    void synchronizeLink(const WalletTargetLink& link);
    void syncEnded(SyncResult result);

    CloudWizardSteps& m_wizard;
    CloudWizardService& m_service;
    const CloudAccountFlow& m_account;
    WalletPathChangeDelegate& m_pathChanges;
    const MakeRun m_makeRun;
    std::vector<WalletTargetLink> m_walletTargetLinksToSync;
    std::optional<WalletTargetLink> m_completedSetupLink;
    std::unique_ptr<CloudSetupFirstSync> m_firstSync;
    bool m_firstSyncFailed = false;
};
