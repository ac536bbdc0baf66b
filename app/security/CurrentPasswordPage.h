#pragma once
#include "app/security/SecurityPasswordOwner.h"

#include <QWidget>

#include <memory>

namespace Ui {
class CurrentPasswordPage;
}

// Asks for the password the wallet or the cloud wallet has now, with its hint behind a button.
// The cloud wallet's page also shows that the password is being checked.
class CurrentPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit CurrentPasswordPage(SecurityPasswordOwner owner, QWidget* parent = nullptr);
    ~CurrentPasswordPage() override;

    // An empty field, no error, the hint hidden behind its button (no button without a hint).
    void setUp(const QString& hint);
    QString password() const;
    void clearPassword();
    void focusPassword();
    // The error under the field; a wrong password is selected, so typing replaces it.
    void showError(const QString& text, bool selectPassword);
    void setValidating(bool validating);

signals:
    void nextPressed();
    void cancelPressed();

private:
    std::unique_ptr<Ui::CurrentPasswordPage> m_ui;
};
