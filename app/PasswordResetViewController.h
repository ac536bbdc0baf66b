#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class WalletDocument;

// The "Password Reset" window: the four keys of the emergency reset card unlock the wallet, and
// the security manager then asks for a new password. Wrong keys count toward the wallet's
// lock-out.
class PasswordResetViewController : public QDialog {
    Q_OBJECT
public:
    explicit PasswordResetViewController(WalletDocument& document);

    // Runs the window for the document; true when a new password was set.
    static bool showPasswordResetView(WalletDocument& document);

    void pressedReset();
    void pressedCancel();

private:
    void showAlert(const QString& title, const QString& message);

    QPointer<WalletDocument> m_document;
    QLineEdit* m_keyFields[4];
    QLabel* m_paperCopyPrompt;
    QLineEdit* m_paperCopyField;
};
