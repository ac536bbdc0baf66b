#pragma once
#include <QList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class WalletDocumentController;

// The window shown while no wallet is open: the recent wallets, Open, Open Other…, Sync Manager
// and Quit, and a link that explains cloud wallets.
class LaunchWalletController : public QWidget {
    Q_OBJECT
public:
    explicit LaunchWalletController(WalletDocumentController& controller);

    void showLaunchWalletWindow();
    void openSelectedWallet();
    void openSelectedRecentWallet();
    void browseForWallet();
    // Closes this window and asks for a new wallet; Cancel brings the window back.
    void createNewWallet();
    // Quits Kestrin (the Quit button and Ctrl+Q).
    void quit();
    QListWidget* recentWalletsTable() const { return m_table; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadRecentWallets();
    void openURL(const QUrl& url);

    WalletDocumentController& m_controller;
    QList<QUrl> m_recentDocumentUrls;
    QListWidget* m_table;
    QLabel* m_cloudWalletLink;
    QPushButton* m_newWalletButton;
    QPushButton* m_openButton;
};
