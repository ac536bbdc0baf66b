#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/CloudWalletProtocol.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CloudAccountFlow;
class CloudServiceSyncSetupWindow;
class CloudWizardService;
class CloudWizardSteps;

// The cloud wizard's pages that bring a wallet of the account here: the cloud wallets page lists
// the account's wallets, the password page checks the chosen container's password, and the wallet
// is unpacked (or, a plain file, copied) into a folder the user chooses. It holds the listing, the
// wallet chosen and, when the folder already held the file, the password the first sync opens it
// with. Every answer of the service is taken only while the wizard still waits for it.
class CloudWalletFetchFlow : public QObject {
    Q_OBJECT
public:
    // The account is the account flow's.
    CloudWalletFetchFlow(CloudWizardSteps& wizard, CloudWizardService& service, const CloudAccountFlow& account);
    ~CloudWalletFetchFlow() override;

    // The buttons of the pages this flow leads.
    void connectPages(CloudServiceSyncSetupWindow& window);
    // Asks the account for its wallets and shows them on the cloud wallets page.
    void showCloudWallets();
    // Forgets the wallet chosen (the wizard ends).
    void forget() { m_cloudWallet.reset(); }
    // The cloud wallet's password when the chosen folder held the wallet file already; null else.
    const QString& passwordForSync() const { return m_passwordForSync; }

signals:
    // The wallet file is at the path, set to be linked.
    void walletHere(const QString& path);
    // The listing found that the account no longer authorizes Kestrin.
    void accountNotAuthorized();

private:
    using Error = std::optional<ErrorObject>;

    bool isWalletAvailableToSync(const QString& name) const;
    void pressedCloudWalletsNextButton();
    // A wallet of the account was chosen: a container's password is asked for when it has one.
    void chooseCloudWallet(const QString& name);
    void completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error);
    void pressedPasswordNextButton();
    // The folder panel for the wallet file's name, then the wallet brought there (or the file there
    // kept, with the password for the first sync).
    void askForWalletLocation(const QString& password);
    bool acceptFolder(const QString& folder);
    void urlChosenForWallet(const QString& path, const QString& password);
    void finishUrlChosenForWallet(const QString& path);

    CloudWizardSteps& m_wizard;
    CloudWizardService& m_service;
    const CloudAccountFlow& m_account;
    QStringList m_candidateCloudWallets;
    QString m_walletFileName;
    std::shared_ptr<CloudWalletProtocol> m_cloudWallet;
    bool m_checkingPassword = false;
    QString m_passwordForSync;
};
