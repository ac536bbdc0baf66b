#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

// The password part of the New Wallet panel: password, confirmation, hint and the no-password
// box, with the error lines the validation shows.
class NewWalletPasswordView : public QWidget {
    Q_OBJECT
public:
    explicit NewWalletPasswordView(QWidget* parent = nullptr);

    // Box off, fields enabled and empty, no error shown.
    void initialize();
    // True when the panel may end with these entries; otherwise shows why and focuses the field.
    bool validate();
    // The no-password box's action: turning it on asks first.
    void pressedNoPassword();

    bool noPassword() const;
    // The Touch ID box, shown only where biometry is available.
    bool useTouchID() const;
    QString password() const;
    QString hint() const;

    void showPasswordError(bool show, const QString& message = QString());
    void showPasswordConfirmError(bool show);
    void setEnabledForPasswordFields(bool enabled);
    void clearPasswordFields();

private:
    QLineEdit* m_newPasswordField;
    QLineEdit* m_confirmPasswordField;
    QLineEdit* m_passwordHintField;
    QCheckBox* m_noPasswordButton;
    QCheckBox* m_touchIDButton;
    QLabel* m_passwordErrorTextField;
    QLabel* m_passwordConfirmErrorTextField;
};
