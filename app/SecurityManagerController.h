#pragma once
#include "app/PasswordBioAuthController.h"
#include "app/WalletSecurityProxy.h"
#include "base/qt/ErrorObject.h"
#include "sync/api/SyncLinksView.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;
class CardObject;
class CategoryObject;
class WalletTreeModel;
class WalletDatabaseFile;
class WalletDocument;

// The window in which the user manages one wallet's protection: set, change or remove its
// password and hint, keep a matching cloud wallet's password equal, switch Touch ID, and edit
// the lock options. Its pages form a small wizard; every button moves to another page or ends
// the modal run: stopped (YES) or aborted (NO, after a lock-out).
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

    explicit SecurityManagerController(WalletDocument& document);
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

    // Main page.
    void pressedChangePasswordButton();
    void pressedChangeCloudPasswordButton();
    void pressedTouchIDButton();
    void pressedLockOptionsButton();
    // Current password page.
    void pressedCurrentPasswordNextButton();
    // New password page.
    void pressedNewPasswordSaveButton();
    void pressedNewPasswordCancelButton();
    // Cloud pages.
    void pressedCloudPasswordYesButton();
    void pressedCloudPasswordNoButton();
    void pressedMismatchYesButton();
    void pressedWaitingCancelButton();
    void pressedCurrentCloudPasswordNextButton();
    void pressedNewCloudPasswordSaveButton();
    // Touch ID page.
    void toggledTouchIDSwitch();
    // Reset-card pages.
    void pressedResetCardButton();
    void pressedResetCardMainNextButton();
    void pressedSafeLocationNextButton();
    void pressedSafeLocationBackButton();
    void pressedCreateCardNextButton();
    void pressedCardCreatedBackButton();
    void pressedPrintCardButton();
    void pressedNoPrinterButton();
    void pressedNoPrinterBackButton();
    void pressedEditLocationButton();
    void pressedViewCardButton();
    void pressedDeleteCardButton();
    void leaveResetCardPages();
    // Lock options page.
    void pressedLockOptionOKButton();
    void pressedLockOptionCancelButton();
    void pressedLockOptionDefaultsButton();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The new-password fields of the local or the cloud page.
    struct PasswordFields {
        QLineEdit* password = nullptr;
        QLineEdit* confirm = nullptr;
        QLineEdit* hint = nullptr;
        QCheckBox* noPassword = nullptr;
        QLabel* noPasswordWarning = nullptr;
        QLabel* passwordError = nullptr;
        QLabel* confirmError = nullptr;
    };
    void buildPages();
    void addPasswordFields(QWidget* parent, const QString& prefix, PasswordFields& fields);
    void toggledNoPassword(PasswordFields& fields, bool noPassword);
    QWidget* buildMainPage();
    QWidget* buildCurrentPasswordPage();
    QWidget* buildNewPasswordPage();
    QWidget* buildCloudWalletPasswordPage();
    QWidget* buildWaitingPage();
    QWidget* buildPasswordMismatchPage();
    QWidget* buildCurrentCloudPasswordPage();
    QWidget* buildNewCloudPasswordPage();
    QWidget* buildTouchIDPage();
    QWidget* buildLockOptionsPage();
    QWidget* buildResetCardMainPage();
    QWidget* buildSafeLocationPage();
    QWidget* buildChooseCategoryPage();
    QWidget* buildCreateCardPage();
    QWidget* buildCardCreatedPage();
    QWidget* buildNoPrinterPage();
    QWidget* buildSetupCompletePage();
    QWidget* buildManageCardPage();
    void enterResetCardPages();
    void setUpResetCardPage(Page page);
    void addCardPicture(CardObject& card);
    // After the password was set or removed: a reset card made for the wallet's old key got new
    // keys and a new code picture; the user is told that the copy kept on paper no longer works
    // and offered to print or write down the new one. Whether the user took the offer.
    bool offerRemadeResetCard();
    void setUpPage(Page page);
    void setUpMainPage();
    void setUpNewPasswordFields(PasswordFields& fields);

    WalletDatabaseFile& wallet() const;
    // The new password and hint, or why not (shown on the fields); none means no password.
    bool takeNewPassword(PasswordFields& fields);
    // Stores the new password (or none) and shows the page that follows.
    void saveLocally();
    // Whether the user asked to see a reset card that the change made again.
    bool savePasswordLocally();
    void presentError(const ErrorObject& error);
    void showAlert(const QString& title, const QString& message);

    // Cloud flows.
    bool findCloudLink();
    void makeCloudWallet();
    // Whether an answer of that cloud wallet still counts: the window has its document and has not
    // cancelled or replaced the cloud wallet since it asked.
    static bool stillAsking(const QPointer<SecurityManagerController>& self, const CloudWalletProtocol* asked);
    void showWaiting(const QString& text);
    void checkForMatchingCloudWallet();
    void compareNewPasswordWithCloud();
    void changeCloudPassword(bool noPassword, const QString& newPassword, const QString& newHint);

    // Lock options.
    void loadLockOptions();
    bool storeLockOptions();

    QPointer<WalletDocument> m_walletDoc;
    PasswordBioAuthController m_bioAuth;
    bool m_isNoPasswordWallet = false;
    bool m_changePasswordMode = false;
    uint32_t m_walletPasswordAttempts = 0;
    QString m_currentPassword;
    std::optional<QString> m_updatedPassword;
    QString m_updatedHint;
    QString m_currentCloudPasswordHint;
    std::unique_ptr<SyncLinksView> m_syncLinks;
    std::optional<SyncLinkView> m_cloudLink;
    std::shared_ptr<CloudWalletProtocol> m_cloudWallet;
    bool m_touchIDOn = false;
    bool m_offerTouchIDAgain = false;
    std::unique_ptr<WalletSecurityProxy> m_proxy;
    // Reset card.
    bool m_manageEPRMode = false;
    std::shared_ptr<CardObject> m_resetCard;
    QString m_safeLocation;
    std::shared_ptr<CategoryObject> m_eprCategory;
    bool m_isEPRCardPresent = false;
    bool m_wasEPRCardCreated = false;
    bool m_categoriesInitialized = false;

    QStackedWidget* m_pages = nullptr;
    // Main page.
    QWidget* m_hasPasswordBox = nullptr;
    QWidget* m_noPasswordBox = nullptr;
    QWidget* m_cloudPasswordBox = nullptr;
    QPushButton* m_touchIDButton = nullptr;
    QLabel* m_lockOptionsSubtitle = nullptr;
    // Current password page.
    QLineEdit* m_currentPasswordField = nullptr;
    QLabel* m_currentPasswordError = nullptr;
    QWidget* m_currentHintBox = nullptr;
    QLabel* m_currentHintLabel = nullptr;
    // New password pages, local and cloud.
    std::unique_ptr<PasswordFields> m_newFields;
    std::unique_ptr<PasswordFields> m_newCloudFields;
    // Cloud pages.
    QLabel* m_cloudPasswordPrompt = nullptr;
    QLabel* m_waitingLabel = nullptr;
    QProgressBar* m_activityIndicator = nullptr;
    QLabel* m_mismatchLabel = nullptr;
    QLineEdit* m_currentCloudPasswordField = nullptr;
    QLabel* m_currentCloudPasswordError = nullptr;
    QWidget* m_currentCloudHintBox = nullptr;
    QLabel* m_currentCloudHintLabel = nullptr;
    QWidget* m_validatingBox = nullptr;
    QPushButton* m_currentCloudNextButton = nullptr;
    // Touch ID page.
    QCheckBox* m_touchIDSwitch = nullptr;
    QLabel* m_touchIDStatus = nullptr;
    // Lock options page.
    QCheckBox* m_inactivityBox = nullptr;
    QLineEdit* m_inactivityField = nullptr;
    QLabel* m_inactivityError = nullptr;
    QCheckBox* m_closeKestrinBox = nullptr;
    QCheckBox* m_failedPasswordBox = nullptr;
    QLineEdit* m_retryCountField = nullptr;
    QLabel* m_retryCountError = nullptr;
    QLineEdit* m_lockDurationField = nullptr;
    QLabel* m_lockDurationError = nullptr;
    // Reset-card pages.
    QLineEdit* m_safeLocationField = nullptr;
    QTreeView* m_categoryOutline = nullptr;
    WalletTreeModel* m_categoryTree = nullptr;
    QSortFilterProxyModel* m_categoriesOnly = nullptr;
    QLabel* m_noPrinterKeys = nullptr;
    QLabel* m_setupCompleteLocation = nullptr;
};
