// The iCloud Drive wizard: the container's wallets listed and copied, the location saved under a
// target without identity token.
#include "syncui/wizards/iCloudSyncSetupController.h"

#include "sync/SyncSetup.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudTarget.h"

iCloudSyncSetupController::iCloudSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                                     QObject* parent)
    : CloudServiceSyncSetupController(wallets, locations, parent)
{}

iCloudSyncSetupController::~iCloudSyncSetupController() = default;

void iCloudSyncSetupController::showiCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                             const std::shared_ptr<iCloudTarget>&, SyncSetup& syncSetup,
                                                             std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    // The account is always the folder's current one: a target passed in names nothing more.
    showCloudSetupSheetOnWindow(parent, walletPath, nullptr, Sync::kLocationICloud, syncSetup,
                                std::move(availableTargets));
}

std::shared_ptr<iCloudTarget> iCloudSyncSetupController::currentAccount(const QString& name)
{
    return std::make_shared<iCloudTarget>(QString(), name);
}

QString iCloudSyncSetupController::serviceName() const { return QStringLiteral("iCloud"); }

void iCloudSyncSetupController::startSetup()
{
    m_state.selectedTarget = currentAccount(m_iCloudDisplayName);
    m_state.targetDisplayName = m_iCloudDisplayName;
    if (m_state.setupType == 1)
        initializeAndShowCloudWalletsPanel();
    else
        saveSetupandBeginSync();
}

void iCloudSyncSetupController::requestCloudWalletList(
    std::function<void(uint32_t, const Error&, const QStringList&)> completion)
{
    m_client = currentAccount(QStringLiteral("iCloud"))->client();
    m_client->getListOfWalletsWithCompletion(
        [this, completion = std::move(completion)](const QStringList& names, const std::optional<ErrorObject>&) {
            // The listing has no failure: an unreadable container lists no wallets.
            if (!names.isEmpty())
                m_client.reset();
            completion(0, std::nullopt, names);
        });
}

void iCloudSyncSetupController::dropServiceConnection()
{
    CloudServiceSyncSetupController::dropServiceConnection();
    m_client.reset();
}

void iCloudSyncSetupController::cloudWalletChosen(const QString& name)
{
    m_state.walletFileName = name;
    promptForWalletLocation(QString());
}

void iCloudSyncSetupController::folderPanelCancelled()
{
    // Back to the wallet list.
}

void iCloudSyncSetupController::extractCloudWallet(const QString& walletPath, const QString&,
                                                   CloudWalletProtocol::Answer completion)
{
    const std::shared_ptr<iCloudClient> client = currentAccount(m_iCloudDisplayName)->client();
    client->copyiCloudFile(m_state.walletFileName, walletPath,
                           [client, completion = std::move(completion)](
                               bool ok, const std::optional<ErrorObject>& error) { completion(ok, error); });
}

bool iCloudSyncSetupController::isLinkOfSelectedTarget(const WalletTargetLink& link) const
{
    return link.target->location() == m_state.selectedTarget->location();
}

bool iCloudSyncSetupController::updateLinkOfSelectedTarget(WalletTargetLink* link)
{
    return changeTargetForWalletTargetLink(link, QString(), QString(), 0, nullptr);
}

bool iCloudSyncSetupController::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                                const QString& identityToken, int32_t syncDirection,
                                                                std::optional<ErrorObject>* error)
{
    const auto target = link ? std::dynamic_pointer_cast<iCloudTarget>(link->target) : nullptr;
    if (!target)
        return false;
    bool changed = false;
    if (!setLinkDirection(link, syncDirection, &changed, error))
        return false;
    if (!locationName.isNull() && locationName != target->name()) {
        target->setName(locationName);
        changed = true;
    }
    if (!identityToken.isNull() && identityToken != target->identityToken()) {
        target->setIdentityToken(identityToken);
        changed = true;
    }
    if (changed)
        m_state.syncSetup->targetQuickList().updateTarget(*target);
    return true;
}

std::optional<std::wstring> iCloudSyncSetupController::promptForPassword(const std::wstring&, bool)
{
    return std::nullopt;
}
