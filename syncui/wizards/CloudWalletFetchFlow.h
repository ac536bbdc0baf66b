#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/api/CloudWalletProtocol.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CloudWizardSteps;
class CloudServiceSyncSetupWindow;

// The cloud wizard's pages that bring a wallet of the account here: the cloud wallets page lists
// the account's wallets, the password page checks the chosen one's password, and the wallet is
// unpacked into a folder the user chooses. What the service answers comes through the wizard's
// hooks; every answer is taken only while the wizard still waits for it.
class CloudWalletFetchFlow : public QObject {
    Q_OBJECT
public:
    explicit CloudWalletFetchFlow(CloudWizardSteps& wizard);
    ~CloudWalletFetchFlow() override;

    // The buttons of the pages this flow leads.
    void connectPages(CloudServiceSyncSetupWindow& window);
    // Asks the account for its wallets and shows them on the cloud wallets page.
    void showCloudWallets();
    // A cloud wallet of the account was chosen: its password is asked for when it has one.
    void chooseCloudWallet(const QString& name);
    // The folder panel for the wizard's wallet file name, then the wallet unpacked there (or the
    // file there kept, with the password for the first sync).
    void askForWalletLocation(const QString& password);
    // The cloud wallet chosen (null before and after).
    CloudWalletProtocol* cloudWallet() const { return m_cloudWallet.get(); }
    void forget() { m_cloudWallet.reset(); }

private:
    using Error = std::optional<ErrorObject>;

    void pressedCloudWalletsNextButton();
    void completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error);
    void pressedPasswordNextButton();
    void urlChosenForWallet(const QString& path, const QString& password);
    void finishUrlChosenForWallet(const QString& path);

    CloudWizardSteps& m_wizard;
    std::shared_ptr<CloudWalletProtocol> m_cloudWallet;
    bool m_checkingPassword = false;
};
