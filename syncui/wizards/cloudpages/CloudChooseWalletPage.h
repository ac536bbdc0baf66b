#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class CloudChooseWalletPage;
}

// The cloud wizard's question of which wallet syncs: the open one or one at the account.
class CloudChooseWalletPage : public QWidget {
    Q_OBJECT
public:
    explicit CloudChooseWalletPage(QWidget* parent = nullptr);
    ~CloudChooseWalletPage() override;

    void setServiceName(const QString& service);
    // On the way in: the open wallet's file name ("<None>" for none), and the open wallet chosen
    // when neither is.
    void prepare(const QString& walletPath);
    bool syncsOpenWallet() const;

signals:
    void nextClicked();
    void cancelClicked();

private:
    std::unique_ptr<Ui::CloudChooseWalletPage> m_ui;
};
