#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/SyncSetupModel.h"
#include "syncui/wizards/CloudWizardService.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CloudServiceSyncSetupWindow;
class CloudSetupFirstSync;
class SyncSetup;
class WalletPathChangeDelegate;

// What the cloud wizard's steps share of one set-up: the flows read and set it.
struct CloudWizardState {
    // The wallet linked ("" until a cloud wallet has been brought here) and its file name.
    QString walletPath;
    QString walletFileName;
    // 0: the open wallet is linked; 1: a cloud wallet is brought here first.
    int32_t setupType = 0;
    // A copy of the account chosen or signed in to, and its name on the pages.
    std::shared_ptr<Target> selectedTarget;
    QString targetDisplayName;
    // The caller's set-up, which outlives the sheet.
    SyncSetup* syncSetup = nullptr;
    // The password of the wallet brought here, which the first sync is answered with.
    QString passwordForSync;
    // The link set up, once saved.
    std::optional<WalletTargetLink> completedSetupLink;
    // The account's cloud wallets, as last listed.
    QStringList candidateCloudWallets;
};

// What the cloud wizard's flows (accounts, fetching a cloud wallet, the first sync) ask of the
// wizard: its state, its pages, its service's account requests and the steps they hand back to.
class CloudWizardSteps {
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

    // A text of the wizard's pages, translated as the wizard's own.
    static QString wizardText(const char* text)
    {
        return QCoreApplication::translate("CloudServiceSyncSetupController", text);
    }

    virtual CloudWizardState& state() = 0;
    // The pages while the sheet is shown; null after.
    virtual CloudServiceSyncSetupWindow* pages() const = 0;
    virtual int32_t currentTab() const = 0;

    // The account requests of the wizard's service.
    virtual CloudWizardService& service() = 0;
    // What the set-up asks before a link is moved to another wallet path.
    virtual WalletPathChangeDelegate& walletPathChanges() = 0;
    // The first sync's run, which asks the wizard for the password.
    virtual std::unique_ptr<CloudSetupFirstSync> makeFirstSync() = 0;

    // The steps the flows hand back to.
    virtual void showCloudServiceSetupTab(int32_t page) = 0;
    virtual void returnToPreviousTab() = 0;
    virtual void initializeAndShowCloudWalletsPanel() = 0;
    // The account no longer authorizes Kestrin: signing in again, or back.
    virtual void accountNotAuthorized() = 0;
    // An available cloud wallet was chosen: its password is asked for when it has one.
    virtual void cloudWalletChosen(const QString& name) = 0;
    // The folder panel was cancelled: the wizard ends.
    virtual void folderPanelCancelled() = 0;
    // The wallet is here: the location name page, or straight on for an account already linked.
    virtual void selectedTargetIsKnownOrNamed() = 0;
    virtual void cancelSetup() = 0;
    virtual void cancelSetupWithError(const std::optional<ErrorObject>& error) = 0;
    virtual void presentError(const ErrorObject& error) = 0;
    // An alert as a sheet of the wizard; 1000 for the first button.
    virtual int showAlert(const QString& title, const QString& message, const QString& defaultButton,
                          const QString& secondButton = QString()) = 0;

    // A completion that runs only while the wizard lives and has not dropped the request since.
    template <class... Args>
    std::function<void(Args...)> guarded(std::function<void(Args...)> body)
    {
        return [waiting = stillWaiting(), body = std::move(body)](Args... args) {
            if (waiting())
                body(args...);
        };
    }

protected:
    ~CloudWizardSteps() = default;
    // Whether an answer to a request made now is still wanted when it comes.
    virtual std::function<bool()> stillWaiting() = 0;
};
