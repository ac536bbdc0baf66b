#pragma once
#include "app/PasswordBioAuthController.h"
#include "app/WalletSecurityProxy.h"
#include "app/security/SecurityPasswordChange.h"
#include "base/qt/ErrorObject.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>

class CloudPasswordFlow;
class CurrentPasswordPage;
class LockOptionsPage;
class NewPasswordPage;
class QStackedWidget;
class ResetCardFlow;
class SecurityMainPage;
class SyncEngineService;
class TouchIDPage;
class WalletDatabaseFile;
class WalletDocument;

// The window in which the user manages one wallet's protection: set, change or remove its
// password and hint, keep a matching cloud wallet's password equal, switch Touch ID, and edit
// the lock options. Its pages form a small wizard; every button moves to another page or ends
// the modal run: stopped (YES) or aborted (NO, after a lock-out). The window holds the pages
// and the password change they share; the cloud and the reset-card pages have flows of their own.
class SecurityManagerController : public QDialog {
    Q_OBJECT
public:
    enum class Page {
        Main,
        CurrentPassword,
        NewPassword,
        CloudWalletPassword,
        WaitingForCloud,
        PasswordMismatch,
        CurrentCloudPassword,
        NewCloudPassword,
        TouchID,
        LockOptions,
        ResetCardMain,
        ResetCardSafeLocation,
        ResetCardChooseCategory,
        ResetCardCreateCard,
        ResetCardCreated,
        ResetCardNoPrinter,
        ResetCardSetupComplete,
        ResetCardManage,
    };

    // The cloud wallet's password is found through the sync engine's saved set-up.
    SecurityManagerController(WalletDocument& document, SyncEngineService& syncEngine);
    ~SecurityManagerController() override;

    enum class Mode { Main, ChangePassword, ManageResetCard };
    // Runs the window for the document; true when it was stopped normally.
    static bool showSecurityManagerWindow(WalletDocument& document, Mode mode = Mode::Main);

    Page currentPage() const;
    void showPage(Page page);

    // The window's close button stops the run, as Done does.
    void reject() override;
    void stopModal();
    void abortModal();

    // What the flows share with the window. The document is none once the run has ended: the
    // auto-lock can close it while a cloud wallet is still answering.
    WalletDocument* document() const;
    WalletDatabaseFile& wallet() const;
    bool isNoPasswordWallet() const { return m_isNoPasswordWallet; }
    bool isManagingResetCard() const { return m_mode == Mode::ManageResetCard; }
    SecurityPasswordChange& passwordChange() { return m_change; }
    void presentError(const ErrorObject& error);
    void showAlert(const QString& title, const QString& message);
    // Stores the new password (or none) and shows the page that follows.
    void saveLocally();
    // Stores it only; whether the user asked to see a reset card that the change made again.
    bool savePasswordLocally();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addPage(Page page, QWidget* widget);
    void connectPages();
    void setUpPage(Page page);
    void setUpMainPage();

    // The wallet's password and Touch ID.
    void pressedChangePasswordButton();
    void pressedCurrentPasswordNextButton();
    void pressedNewPasswordSaveButton();
    void pressedNewPasswordCancelButton();
    void pressedTouchIDButton();
    void toggledTouchIDSwitch();
    // Lock options.
    void pressedLockOptionOKButton();
    void pressedLockOptionCancelButton();
    void pressedLockOptionDefaultsButton();

    QPointer<WalletDocument> m_walletDoc;
    Mode m_mode = Mode::Main;
    PasswordBioAuthController m_bioAuth;
    bool m_isNoPasswordWallet = false;
    uint32_t m_walletPasswordAttempts = 0;
    SecurityPasswordChange m_change;
    bool m_touchIDOn = false;
    bool m_offerTouchIDAgain = false;
    std::unique_ptr<WalletSecurityProxy> m_proxy;

    QStackedWidget* m_pages = nullptr;
    SecurityMainPage* m_mainPage = nullptr;
    CurrentPasswordPage* m_currentPasswordPage = nullptr;
    NewPasswordPage* m_newPasswordPage = nullptr;
    TouchIDPage* m_touchIDPage = nullptr;
    LockOptionsPage* m_lockOptionsPage = nullptr;
    // Destroyed before the pages they show.
    std::unique_ptr<CloudPasswordFlow> m_cloud;
    std::unique_ptr<ResetCardFlow> m_resetCard;
};
