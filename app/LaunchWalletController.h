#pragma once
#include "app/OpenSaveDelegateHolder.h"

#include <QList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class SyncWindowsService;
class WalletDocumentController;

// The window shown while no wallet is open: the recent wallets, Open, Open Other…, Sync Manager
// and Quit, and a link that explains cloud wallets.
class LaunchWalletController : public QWidget {
    Q_OBJECT
public:
    LaunchWalletController(WalletDocumentController& controller, SyncWindowsService& syncWindows);

    void showLaunchWalletWindow();
    void openSelectedWallet();
    void openSelectedRecentWallet();
    void browseForWallet();
    // Closes this window and asks for a new wallet; Cancel brings the window back.
    void createNewWallet();
    // Quits Kestrin (the Quit button and Ctrl+Q).
    void quit();
    QListWidget* recentWalletsTable() const { return m_table; }
    // The delegate of the browse panel (made on first use).
    const OpenSavePanelDelegate* openSaveDelegate() { return m_openSaveDelegate.get(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadRecentWallets();
    void openURL(const QUrl& url);

    WalletDocumentController& m_controller;
    OpenSaveDelegateHolder m_openSaveDelegate;
    QList<QUrl> m_recentDocumentUrls;
    QListWidget* m_table;
    QLabel* m_cloudWalletLink;
    QPushButton* m_newWalletButton;
    QPushButton* m_openButton;
};
