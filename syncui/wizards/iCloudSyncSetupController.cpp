// The iCloud Drive wizard's service: the container's wallets listed and copied, the location saved
// under a target without identity token.
#include "syncui/wizards/iCloudSyncSetupController.h"

#include "base/UserDefaults.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudCloudWallet.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudWizardService.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString text(const char* source) { return QCoreApplication::translate("iCloudSyncSetupController", source); }

class iCloudWizardService final : public CloudWizardService {
public:
    Sync::SyncLocationKind kind() const override { return Sync::kLocationICloud; }
    QString serviceName() const override { return QStringLiteral("iCloud"); }
    CloudAccountRequests* accountRequests() override { return nullptr; }
    // The location's name when the user gives none.
    std::shared_ptr<Target> folderAccount() const override { return currentAccount(QStringLiteral("iCloud")); }

    std::optional<MissingFolder> missingAccountFolder() const override
    {
        const QString folder = iCloudDriveFolder::path();
        if (QFileInfo(folder).isDir())
            return std::nullopt;
        return MissingFolder{
            text("There is no iCloud Drive folder."),
            text("Kestrin syncs with iCloud Drive through the folder that an iCloud Drive client keeps in step, "
                 "named by the setting \"%1\". There is no folder at %2, so iCloud is off. Choose the iCloud "
                 "Drive folder, or set one up first.")
                .arg(iCloudDriveFolder::preferenceKey, folder)};
    }

    void setAccountFolder(const QString& folder) override
    {
        cpplib::openUserDefaults()->setValue(iCloudDriveFolder::preferenceKey, folder);
    }

    void requestCloudWalletList(const std::shared_ptr<Target>&, ListCompletion completion) override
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

    void dropConnection() override { m_client.reset(); }

    // A wallet of the container is a plain wallet file, asked about through a working copy: its
    // password is the wallet's own, which the first sync opens both copies with.
    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const std::shared_ptr<Target>&, const QString& name) override
    {
        return iCloudCloudWallet::create(QString(), name);
    }

    void fetchWallet(const std::shared_ptr<CloudWalletProtocol>&, const QString& fileName, const QString& walletPath,
                     const QString&, CloudWalletProtocol::Answer completion) override
    {
        const std::shared_ptr<iCloudClient> client = currentAccount(QStringLiteral("iCloud"))->client();
        client->copyiCloudFile(fileName, walletPath,
                               [client, completion = std::move(completion)](
                                   bool ok, const std::optional<ErrorObject>& error) { completion(ok, error); });
    }

    bool isLinkOfAccount(const WalletTargetLink& link, const Target& account) const override
    {
        return link.target->location() == account.location();
    }

    // Turns the link on (two-way) and stores the target; false for a link to another kind of target
    // or a refusal of the set-up.
    bool updateLinkOfAccount(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>&,
                             WalletPathChangeDelegate& delegate) override
    {
        const auto target = std::dynamic_pointer_cast<iCloudTarget>(link->target);
        bool changed = false;
        if (!target || !setCloudLinkDirection(setup, link, 0, &delegate, &changed, nullptr))
            return false;
        if (changed)
            setup.targetQuickList().updateTarget(*target);
        return true;
    }

private:
    // The current account under the name.
    static std::shared_ptr<iCloudTarget> currentAccount(const QString& name)
    {
        return std::make_shared<iCloudTarget>(QString(), name);
    }

    // Kept only while the container is listed.
    std::shared_ptr<iCloudClient> m_client;
};

} // namespace

iCloudSyncSetupController::iCloudSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                                     QObject* parent)
    : CloudServiceSyncSetupController(wallets, locations, std::make_unique<iCloudWizardService>(), parent)
{}

void iCloudSyncSetupController::showiCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                                             const std::shared_ptr<iCloudTarget>&, SyncSetup& syncSetup,
                                                             std::shared_ptr<SyncDeviceFinder> availableTargets)
{
    // The account is always the folder's current one: a target passed in names nothing more.
    showCloudSetupSheetOnWindow(parent, walletPath, nullptr, syncSetup, std::move(availableTargets));
}
