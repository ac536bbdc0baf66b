#pragma once
#include "appkit/services/OpenWallets.h"
#include "appkit/widgets/ManagedNibWindowController.h"
#include "base/qt/ErrorObject.h"
#include "sync/SyncLocation.h"
#include "sync/SyncSetupModel.h"
#include "sync/api/CloudWalletProtocol.h"
#include "syncui/wizards/CloudServiceRequests.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/SetupWizardWindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct SyncLocationKinds;

class SyncDeviceFinder;
class CloudServiceSyncSetupWindow;
class CloudAccountFlow;
class CloudFirstSyncFlow;
class CloudWalletFetchFlow;
class CloudTarget;
class SyncSetup;
class Target;

// The wizard that links one local wallet file to one wallet at a cloud-drive account (OneDrive or
// Google Drive, told by its kind): sign-in or a stored account, the authorization check,
// the open wallet or a cloud wallet (with its password and the folder it is unpacked into), the
// location name, the target and link saved in the set-up, and the first sync with the wizard as
// the run's delegate. A window-modal sheet of its parent; the caller learns the outcome from the
// set-up. It leads its pages (each a class with its form) from one to the next; the steps behind
// them are three flows: the accounts, fetching a cloud wallet, and saving with the first sync, which
// reach the wizard through its steps (`CloudWizardSteps`) and share its state. The other cloud
// wizards follow the same pages: they derive from it and replace the account requests (the
// protected hooks of `CloudWizardService`, which the flows reach through the steps' `service()`).
class CloudServiceSyncSetupController : public ManagedNibWindowController,
                                        public WalletPathChangeDelegate,
                                        public CloudWizardSteps,
                                        public CloudWizardService {
    Q_OBJECT
public:
    // The first sync closes the open wallets and opens them again.
    CloudServiceSyncSetupController(OpenWallets& wallets, const SyncLocationKinds& locations,
                                    QObject* parent = nullptr);
    ~CloudServiceSyncSetupController() override;

    // Shows the sheet on the parent for the wallet ("" for none: a cloud wallet is fetched), an
    // account to open at once (may be null) and the cloud drive's kind. The set-up stays the
    // caller's and must outlive the sheet.
    void showCloudSetupSheetOnWindow(QWidget* parent, const QString& walletPath,
                                     const std::shared_ptr<CloudTarget>& initialTarget, Sync::SyncLocationKind kind,
                                     SyncSetup& syncSetup, std::shared_ptr<SyncDeviceFinder> availableTargets);

    // The sheet while it is shown (null before and after).
    SetupWizardWindow* window() const;
    int32_t currentTab() const override { return m_currentTab; }
    const QString& walletPath() const { return m_state.walletPath; }
    // The link set up, once saved.
    const std::optional<WalletTargetLink>& completedSetupLink() const { return m_state.completedSetupLink; }

    // An error as the user is to see it: a transport failure for want of a connection becomes the
    // application's "There is no Internet connection.".
    static ErrorObject willPresentError(const ErrorObject& error);

    // The first sync's question for the wallet's password, on the sync thread: the cloud wallet's
    // password when the chosen file existed already, none when the last one was wrong.
    virtual std::optional<std::wstring> promptForPassword(const std::wstring& displayName, bool lastPasswordWrong);

    // The set-up's question before a link is moved to another wallet path.
    bool changeTargetLinkWalletPath(const std::shared_ptr<Target>& target, const QString& currentWalletPath,
                                    const QString& newWalletPath) override;
    // Sets a changed direction (-1 keeps it) and name of the link's target and stores the target;
    // false for no link, a link of another class, or a refusal of the set-up (its error given).
    bool changeTargetForWalletTargetLink(WalletTargetLink* link, const std::shared_ptr<Target>& selectedTarget,
                                         int32_t syncDirection, std::optional<ErrorObject>* error);

signals:
    // The sheet has ended.
    void finished();

protected:
    // The service's answers and the hooks the other cloud wizards replace.
    CloudWizardService& service() override { return *this; }
    QString serviceName() const override;
    // The service's stored accounts, by user-friendly name.
    virtual std::vector<std::shared_ptr<Target>> storedAccounts() const;
    void requestLogin(LoginCompletion completion) override;
    bool showsLoginFailure(const ErrorObject& error) const override;
    void requestAuthorizationCheck(ResultCompletion completion) override;
    void requestCloudWalletList(ListCompletion completion) override;
    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const QString& name) override;
    void extractCloudWallet(const QString& walletPath, const QString& password,
                            CloudWalletProtocol::Answer completion) override;
    bool isWalletAvailableToSync(const QString& name) const override;
    void dropServiceConnection() override;
    QString unauthorizedMessage() const override;
    // After the window's texts: the stored accounts, or the account passed in.
    virtual void startSetup();
    void cloudWalletChosen(const QString& name) override;
    void folderPanelCancelled() override;
    bool isLinkOfSelectedTarget(const WalletTargetLink& link) const override;
    bool updateLinkOfSelectedTarget(WalletTargetLink* link) override;
    std::optional<ErrorObject> tokenSealingRefusal() const override;

    // The steps the hooks hand back to.
    void openTarget(const std::shared_ptr<Target>& target);
    void addAccount();
    void initializeAndShowCloudWalletsPanel() override;
    void promptForWalletLocation(const QString& password);
    void saveSetupandBeginSync();
    // Sets a changed direction (-1 keeps it) of the link; false, with the set-up's error, on a
    // refusal.
    bool setLinkDirection(WalletTargetLink* link, int32_t syncDirection, bool* changed,
                          std::optional<ErrorObject>* error);
    void showCloudServiceSetupTab(int32_t page) override;
    void returnToPreviousTab() override;
    void cancelSetup() override;
    void cancelSetupWithError(const Error& error) override;
    void presentError(const ErrorObject& error) override;
    int showAlert(const QString& title, const QString& message, const QString& defaultButton,
                  const QString& secondButton = QString()) override;

    CloudWizardState m_state;
    QPointer<QWidget> m_parentWindow;
    std::optional<Sync::SyncLocationKind> m_kind;
    std::shared_ptr<Target> m_initialCloudTarget;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    OpenWallets& m_openWallets;
    const SyncLocationKinds& m_locations;

private:
    void initializeCloudSetupWindow();
    void makeWindow();
    void connectPages();
    void preparePage(int32_t page);

    // What the flows are handed.
    CloudWizardState& state() override { return m_state; }
    CloudServiceSyncSetupWindow* pages() const override;
    WalletPathChangeDelegate& walletPathChanges() override { return *this; }
    std::unique_ptr<CloudSetupFirstSync> makeFirstSync() override;
    std::function<bool()> stillWaiting() override;
    // The account no longer authorizes Kestrin (the account flow's question).
    void accountNotAuthorized() override;

    // Which wallet: the open one, or one in the cloud (the wallet fetch flow's pages).
    void pressedChooseWalletNextButton();
    void selectedTargetIsKnownOrNamed() override;

    QPointer<CloudServiceSyncSetupWindow> m_window;
    int32_t m_currentTab = kNoPage;
    int32_t m_previousTab = kNoPage;
    CloudServiceRequests m_service;
    const std::unique_ptr<CloudAccountFlow> m_accountFlow;
    const std::unique_ptr<CloudWalletFetchFlow> m_walletFetch;
    std::unique_ptr<CloudFirstSyncFlow> m_firstSyncFlow;
    // Bumped when the service objects are dropped: answers of older requests are not taken.
    int m_generation = 0;
};
