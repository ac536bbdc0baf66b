#pragma once
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class SecurityMainPage;
}

// The security manager's first page: the wallet's password, its matching cloud wallet, Touch ID,
// the reset card and the lock options, each a button that leads to its own pages.
class SecurityMainPage : public QWidget {
    Q_OBJECT
public:
    explicit SecurityMainPage(QWidget* parent = nullptr);
    ~SecurityMainPage() override;

    // touchIDOn: none when Touch ID cannot be used on this computer at all.
    void setUp(bool noPasswordWallet, bool hasCloudWallet, std::optional<bool> touchIDOn);

signals:
    // Change Password and Set Password alike.
    void changePasswordPressed();
    void changeCloudPasswordPressed();
    void touchIDPressed();
    void resetCardPressed();
    void lockOptionsPressed();
    void donePressed();

private:
    std::unique_ptr<Ui::SecurityMainPage> m_ui;
};
