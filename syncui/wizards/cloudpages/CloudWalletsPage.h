#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QStandardItemModel;

namespace Ui {
class CloudWalletsPage;
}

// The cloud wizard's list of the wallets at the account; those already syncing with it are shown
// but cannot be chosen.
class CloudWalletsPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudWalletsPage(QWidget* parent = nullptr);
    ~CloudWalletsPage() override;

    // Fills the list, greying the wallets that are not available, with no warning and no check
    // under way.
    void setWallets(const QStringList& names, const std::function<bool(const QString&)>& isAvailable);
    // The selected wallet's name; null for none.
    QString selectedWallet() const;
    // Asks for a wallet that can be set up.
    void showWarning();
    // The indicator and text while a chosen wallet is checked.
    void showChecking(bool shown);

signals:
    void nextClicked();
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudWalletsPage> m_ui;
    QStandardItemModel* m_model;
};
