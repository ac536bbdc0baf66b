#pragma once
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include <QString>

#include <memory>

struct SyncLocationKinds;

class iCloudClient;
class iCloudTarget;

// The cloud wizard's pages for iCloud Drive: no sign-in, no account list and no wallet password.
// The account is the one of the iCloud Drive folder, stood for by a target without identity token;
// a cloud wallet is a plain wallet file of the container, listed and copied into the folder the
// user chooses. With a wallet passed in, the location is saved and synced at once.
class iCloudSyncSetupController : public CloudServiceSyncSetupController {
    Q_OBJECT
public:
    iCloudSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);
    ~iCloudSyncSetupController() override;

    // Shows the sheet on the parent for the wallet ("" for none: a wallet of the container is
    // fetched). The set-up stays the caller's and must outlive the sheet.
    void showiCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                      const std::shared_ptr<iCloudTarget>& initialTarget, SyncSetup& syncSetup,
                                      std::shared_ptr<SyncDeviceFinder> availableTargets);

    // Sets a changed direction (-1 keeps it), copies a non-null name and identity token that
    // differ, then stores the target; false for no link, a link to another kind of target, or a
    // refusal of the set-up (its error given).
    bool changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                         const QString& identityToken, int32_t syncDirection,
                                         std::optional<ErrorObject>* error);

    // No wallet here has a password of its own: the first sync asks for none.
    std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong) override;

protected:
    QString serviceName() const override;
    void startSetup() override;
    void requestCloudWalletList(std::function<void(uint32_t, const Error&, const QStringList&)> completion) override;
    void cloudWalletChosen(const QString& name) override;
    void folderPanelCancelled() override;
    void extractCloudWallet(const QString& walletPath, const QString& password,
                            CloudWalletProtocol::Answer completion) override;
    void dropServiceConnection() override;
    bool isLinkOfSelectedTarget(const WalletTargetLink& link) const override;
    bool updateLinkOfSelectedTarget(WalletTargetLink* link) override;

private:
    // The current account under the name.
    static std::shared_ptr<iCloudTarget> currentAccount(const QString& name);

    // The location's name when the user gives none.
    QString m_iCloudDisplayName = QStringLiteral("iCloud");
    // Kept only while the container is listed.
    std::shared_ptr<iCloudClient> m_client;
};
