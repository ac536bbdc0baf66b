#pragma once
#include "appkit/widgets/CollapsibleBox.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class WalletDocument;

// The window that asks for a wallet's password: wrong passwords are counted toward the wallet's
// lock-out, the hint shows on request.
class EnterPasswordDialog : public QDialog, public CollapsibleBoxDelegate {
    Q_OBJECT
public:
    explicit EnterPasswordDialog(WalletDocument& document);

    void pressedOK();
    void pressedCancel();
    void pressedToggleHintButton();
    // Shown exactly when the wallet has an emergency reset card: the reset view, or when the
    // wallet is locked out, how long that lasts.
    void pressedForgotPassword();
    bool collapsibleBoxShouldAnimateToFrame(CollapsibleBox& box, const QRect& targetFrame, bool expanding) override;

private:
    void showError(const QString& text);

    WalletDocument& m_document;
    uint32_t m_walletPasswordAttempts = 0;
    QLineEdit* m_password;
    QLabel* m_error;
    CollapsibleBox* m_toggleHintBox;
    QPushButton* m_toggleHintButton;
    CollapsibleBox* m_hintBox;
    CollapsibleBox* m_forgotPasswordBox;
};

// The one prompt of the process: first the biometric store, then the window.
class EnterPasswordController {
public:
    static EnterPasswordController& shared();
    // True when the wallet accepted a password (it is then in the application cache).
    bool promptForPassword(WalletDocument& document);
    // The window of the prompt that runs now, if any.
    EnterPasswordDialog* window() const { return m_window; }

private:
    bool tryBiometricStore(WalletDocument& document);

    QPointer<EnterPasswordDialog> m_window;
};
