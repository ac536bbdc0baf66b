#pragma once
#include "appkit/widgets/ManagedNibWindowController.h"
#include "base/qt/ErrorObject.h"
#include "sync/setup/SyncSetupModel.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/SetupWizardWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct SyncLocationKinds;

class CloudAccountFlow;
class CloudFirstSyncFlow;
class CloudServiceSyncSetupWindow;
class CloudWalletFetchFlow;
class CloudWizardService;
class OpenWallets;
class SyncDeviceFinder;
class SyncSetup;
class Target;

// The wizard that links one local wallet file to one wallet at a cloud account: sign-in or a stored
// account, the authorization check, the open wallet or a cloud wallet (with its password and the
// folder it is unpacked into), the location name, the target and link saved in the set-up, and the
// first sync with the wizard answering the run's password question. A window-modal sheet of its
// parent; the caller learns the outcome from the set-up. It is handed its service, chosen by the
// kind it sets up (the drives' requests, Dropbox's, iCloud Drive's), and leads its pages (each a
// class with its form) from one to the next; the steps behind them are three flows, the account,
// fetching a cloud wallet, and saving with the first sync, each holding its own part of the state.
class CloudServiceSyncSetupController : public ManagedNibWindowController,
                                        public WalletPathChangeDelegate,
                                        public CloudWizardSteps {
    Q_OBJECT
public:
    // What the wizard sets up: the open wallet's link, or a cloud wallet brought here first.
    enum class SetupType { LinkOpenWallet, FetchCloudWallet };

    // The first sync closes the open wallets and opens them again.
    CloudServiceSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                    std::unique_ptr<CloudWizardService> service, QObject* parent = nullptr);
    ~CloudServiceSyncSetupController() override;

    // Shows the sheet on the parent for the wallet ("" for none: a cloud wallet is fetched) and an
    // account to open at once (may be null). The set-up stays the caller's and must outlive the sheet.
    void showCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                     const std::shared_ptr<Target>& initialTarget, SyncSetup& syncSetup,
                                     std::shared_ptr<SyncDeviceFinder> availableTargets);

    // The sheet while it is shown (null before and after).
    SetupWizardWindow* window() const;
    int32_t currentTab() const override { return m_currentTab; }

    // An error as the user is to see it: a transport failure for want of a connection becomes the
    // application's "There is no Internet connection.".
    static ErrorObject willPresentError(const ErrorObject& error);

    // The first sync's question for the wallet's password, on the sync thread: the cloud wallet's
    // password when the chosen file existed already, none when the last one was wrong.
    std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong);

    // The set-up's question before a link is moved to another wallet path.
    bool changeTargetLinkWalletPath(const std::shared_ptr<Target>& target, const QString& currentWalletPath,
                                    const QString& newWalletPath) override;

signals:
    // The sheet has ended.
    void finished();

private:
    void makeWindow();
    void connectPages();
    void initializeCloudSetupWindow();
    void startSetup();
    // The folder account's folder is there, or the user chose one; false when the user gave up.
    bool accountFolderIsThere();
    void preparePage(int32_t page);
    // The account is ready: the choice of wallet, or the account's cloud wallets.
    void continueWithAccount();
    // Which wallet: the open one, or one in the cloud.
    void pressedChooseWalletNextButton();
    // The wallet is here: the location name page, or straight on for an account already linked.
    void selectedTargetIsKnownOrNamed();

    // What the flows are handed.
    CloudServiceSyncSetupWindow* pages() const override;
    SyncSetup& syncSetup() const override { return *m_syncSetup; }
    void showCloudServiceSetupTab(int32_t page) override;
    void returnToPreviousTab() override;
    void dropServiceConnection() override;
    void cancelSetup() override;
    void presentError(const ErrorObject& error) override;
    int showAlert(const QString& title, const QString& message, const QString& defaultButton,
                  const QString& secondButton = QString()) override;
    std::function<bool()> stillWaiting() override;

    OpenWallets& m_openWallets;
    const SyncLocationKinds& m_locations;
    const std::unique_ptr<CloudWizardService> m_service;
    QPointer<QWidget> m_parentWindow;
    QPointer<CloudServiceSyncSetupWindow> m_window;
    // The wallet linked: the one passed in, or the cloud wallet brought here.
    QString m_walletPath;
    SetupType m_setupType = SetupType::LinkOpenWallet;
    SyncSetup* m_syncSetup = nullptr;
    std::shared_ptr<Target> m_initialCloudTarget;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    int32_t m_currentTab = kNoPage;
    int32_t m_previousTab = kNoPage;
    // Bumped when the service's connections are dropped: answers of older requests are not taken.
    int m_generation = 0;
    const std::unique_ptr<CloudAccountFlow> m_accountFlow;
    const std::unique_ptr<CloudWalletFetchFlow> m_walletFetch;
    std::unique_ptr<CloudFirstSyncFlow> m_firstSyncFlow;
};
