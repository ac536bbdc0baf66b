#pragma once
#include "app/security/SecurityPasswordOwner.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class NewPasswordPage;
}

// Asks for the new password of the wallet or of the cloud wallet, twice, with a hint; or for
// none at all.
class NewPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit NewPasswordPage(SecurityPasswordOwner owner, QWidget* parent = nullptr);
    ~NewPasswordPage() override;

    // Empty, enabled fields without errors; "No password" off.
    void setUp();
    void setNoPasswordOffered(bool offered);
    void focusPassword();
    // The new password (none: the user chose none) and hint; false, with the reason shown on its
    // field, while the two entries are empty or differ. The password fields are emptied once taken.
    bool takeNewPassword(std::optional<QString>& password, QString& hint);

signals:
    void savePressed();
    void cancelPressed();

private:
    void toggledNoPassword(bool noPassword);

    std::unique_ptr<Ui::NewPasswordPage> m_ui;
};
