#pragma once
#include "app/SecurityManagerController.h"
#include "sync/api/SyncLinksView.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

class CurrentPasswordPage;
class NewPasswordPage;
class QWidget;
namespace Ui {
class CloudWalletPasswordPage;
class PasswordMismatchPage;
class WaitingForCloudPage;
} // namespace Ui
template <class Form>
class SecurityFormPage;

// The security manager's pages that keep a matching cloud wallet's password equal to the
// wallet's. Every cloud call answers once, on the main thread; the window may have lost its
// document by then (the auto-lock), so each answer checks first.
class CloudPasswordFlow : public QObject {
    Q_OBJECT
public:
    using Page = SecurityManagerController::Page;

    CloudPasswordFlow(SecurityManagerController& window, SyncEngineService& syncEngine);
    ~CloudPasswordFlow() override;

    // In the order of Page.
    QList<std::pair<Page, QWidget*>> pages() const;
    // Every page shown passes here: the activity indicator turns only on the waiting page.
    void setUpPage(Page page);

    // Whether the wallet is set up to sync with a cloud wallet (its link is kept).
    bool findCloudLink();
    // Forgets the link and the cloud wallet made for it.
    void forget();

    // After a new password for the wallet was chosen: asks whether the cloud wallet's should
    // change too, or saves at once when the cloud wallet cannot tell.
    void checkForMatchingCloudWallet();
    // The main page's button: change only the cloud wallet's password.
    void changeCloudPasswordOnly();

private:
    void makeCloudWallet();
    static bool stillAsking(const QPointer<CloudPasswordFlow>& self, const CloudWalletProtocol* asked);
    void showWaiting(const QString& text);
    void compareNewPasswordWithCloud();
    void changeCloudPassword(bool noPassword, const QString& newPassword, const QString& newHint);
    void pressedWaitingCancelButton();
    void pressedCloudPasswordYesButton();
    void pressedCurrentCloudPasswordNextButton();
    void pressedNewCloudPasswordSaveButton();

    SecurityManagerController& m_window;
    SyncEngineService& m_syncEngine;
    std::unique_ptr<SyncLinksView> m_syncLinks;
    std::optional<SyncLinkView> m_cloudLink;
    std::shared_ptr<CloudWalletProtocol> m_cloudWallet;
    QString m_currentCloudPasswordHint;

    SecurityFormPage<Ui::CloudWalletPasswordPage>* m_questionPage;
    SecurityFormPage<Ui::WaitingForCloudPage>* m_waitingPage;
    SecurityFormPage<Ui::PasswordMismatchPage>* m_mismatchPage;
    CurrentPasswordPage* m_currentPage;
    NewPasswordPage* m_newPage;
};
