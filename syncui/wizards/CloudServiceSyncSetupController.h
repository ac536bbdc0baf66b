#pragma once
#include "appkit/services/OpenWallets.h"
#include "appkit/widgets/ManagedNibWindowController.h"
#include "base/qt/ErrorObject.h"
#include "sync/SyncLocation.h"
#include "sync/SyncSetupModel.h"
#include "sync/api/CloudWalletProtocol.h"
#include "syncui/wizards/CloudServiceRequests.h"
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
// Google Drive, told by the target class): sign-in or a stored account, the authorization check,
// the open wallet or a cloud wallet (with its password and the folder it is unpacked into), the
// location name, the target and link saved in the set-up, and the first sync with the wizard as
// the run's delegate. A window-modal sheet of its parent; the caller learns the outcome from the
// set-up. It leads its pages (each a class with its form) from one to the next; the steps behind
// them are three flows: the accounts, fetching a cloud wallet, and saving with the first sync. The
// other cloud wizards follow the same pages: they derive from it and replace the account requests
// (the protected hooks).
class CloudServiceSyncSetupController : public ManagedNibWindowController, public WalletPathChangeDelegate {
    Q_OBJECT
public:
    // The pages, by their fixed numbers.
    enum Page : int32_t {
        kNoPage = -1,
        kWelcomePage = 0,
        kCloudAccountsPage = 1,
        kChooseWalletPage = 2,
        kLocationNamePage = 3,
        kSyncingPage = 4,
        kCloudWalletsPage = 5,
        kPasswordPage = 6,
        kWaitingPage = 7,
        kCompletePage = 8,
    };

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
    int32_t currentTab() const { return m_currentTab; }
    const QString& walletPath() const { return m_walletPath; }
    // The link set up, once saved.
    const std::optional<WalletTargetLink>& completedSetupLink() const { return m_completedSetupLink; }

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
    // What a service answers. Results: 0 success, 2 the account no longer authorizes Kestrin, any
    // other a failure with its error (when there is one).
    using Error = std::optional<ErrorObject>;
    using ResultCompletion = std::function<void(uint32_t, const Error&)>;

    virtual QString serviceName() const;
    // The service's stored accounts, by user-friendly name.
    virtual std::vector<std::shared_ptr<Target>> storedAccounts() const;
    virtual void requestLogin(std::function<void(uint32_t, const Error&, std::shared_ptr<Target>)> completion);
    // Whether a log-in failure is shown (cancelled and not-authorized are not).
    virtual bool showsLoginFailure(const ErrorObject& error) const;
    virtual void requestAuthorizationCheck(ResultCompletion completion);
    virtual void requestCloudWalletList(std::function<void(uint32_t, const Error&, const QStringList&)> completion);
    // The cloud wallet of that name at the selected account.
    virtual std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const QString& name);
    // Unpacks the chosen cloud wallet into a new wallet file at the path.
    virtual void extractCloudWallet(const QString& walletPath, const QString& password,
                                    CloudWalletProtocol::Answer completion);
    virtual bool isWalletAvailableToSync(const QString& name) const;
    // Drops the service objects so that no answer comes any more.
    virtual void dropServiceConnection();
    // The alert's text when the account no longer authorizes Kestrin.
    virtual QString unauthorizedMessage() const;
    // After the window's texts: the stored accounts, or the account passed in.
    virtual void startSetup();
    // An available cloud wallet was chosen: its password is asked for when it has one.
    virtual void cloudWalletChosen(const QString& name);
    // The folder panel was cancelled: the wizard ends.
    virtual void folderPanelCancelled();
    // Whether the wallet's link (to a stored target) is the selected account's, and bringing it
    // up to date for the account with direction 0; false after a refusal.
    virtual bool isLinkOfSelectedTarget(const WalletTargetLink& link) const;
    virtual bool updateLinkOfSelectedTarget(WalletTargetLink* link);
    // Why the selected account's token cannot be kept sealed (no keyring); none when it can.
    virtual std::optional<ErrorObject> tokenSealingRefusal() const;

    // The steps the hooks hand back to.
    void openTarget(const std::shared_ptr<Target>& target);
    void addAccount();
    void initializeAndShowCloudWalletsPanel();
    void promptForWalletLocation(const QString& password);
    void saveSetupandBeginSync();
    // Sets a changed direction (-1 keeps it) of the link; false, with the set-up's error, on a
    // refusal.
    bool setLinkDirection(WalletTargetLink* link, int32_t syncDirection, bool* changed,
                          std::optional<ErrorObject>* error);
    void showCloudServiceSetupTab(int32_t page);
    void returnToPreviousTab();
    void cancelSetup();
    void cancelSetupWithError(const Error& error);
    void presentError(const ErrorObject& error);

    // A completion that runs only while the wizard lives and has not dropped the request since.
    template <class... Args>
    std::function<void(Args...)> guarded(std::function<void(Args...)> body)
    {
        return [self = QPointer<CloudServiceSyncSetupController>(this), generation = m_generation,
                body = std::move(body)](Args... args) {
            if (self && self->m_generation == generation && !self->m_window.isNull())
                body(args...);
        };
    }
    // An alert as a sheet of the wizard; 1000 for the first button.
    int showAlert(const QString& title, const QString& message, const QString& defaultButton,
                  const QString& secondButton = QString());

    QPointer<QWidget> m_parentWindow;
    QString m_walletPath;
    std::optional<Sync::SyncLocationKind> m_kind;
    int32_t m_setupType = 0;
    std::shared_ptr<Target> m_initialCloudTarget;
    QString m_targetDisplayName;
    std::shared_ptr<Target> m_selectedTarget;
    SyncSetup* m_syncSetup = nullptr;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    OpenWallets& m_openWallets;
    const SyncLocationKinds& m_locations;
    QStringList m_candidateCloudWallets;
    QString m_walletFileName;

private:
    void initializeCloudSetupWindow();
    void makeWindow();
    void connectPages();
    void preparePage(int32_t page);

    // The account no longer authorizes Kestrin (the account flow's question).
    void accountNotAuthorized();

    // Which wallet: the open one, or one in the cloud (the wallet fetch flow's pages).
    void pressedChooseWalletNextButton();
    void selectedTargetIsKnownOrNamed();

    QPointer<CloudServiceSyncSetupWindow> m_window;
    int32_t m_currentTab = kNoPage;
    int32_t m_previousTab = kNoPage;
    CloudServiceRequests m_service;
    const std::unique_ptr<CloudAccountFlow> m_accountFlow;
    const std::unique_ptr<CloudWalletFetchFlow> m_walletFetch;
    std::unique_ptr<CloudFirstSyncFlow> m_firstSyncFlow;
    QString m_passwordForSync;
    std::optional<WalletTargetLink> m_completedSetupLink;
    // Bumped when the service objects are dropped: answers of older requests are not taken.
    int m_generation = 0;

    friend class CloudAccountFlow;
    friend class CloudWalletFetchFlow;
    friend class CloudFirstSyncFlow;
};
