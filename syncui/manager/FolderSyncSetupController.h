#pragma once
#include <QDialog>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class FolderSyncSetupController;
}
class FolderTarget;
class SyncSetup;

// The sheet that decides which wallet a folder location syncs with when the folder already holds
// wallets: the open wallet, or one of the folder's, which is then given a place on this computer
// (a download). Its pages: choose wallet (only with an open wallet), waiting (while the folder is
// listed, which happens on the next event-loop turn so that this page is drawn first) and the
// wallet list. Ends with 1 (a wallet path chosen) or 0 (cancelled, or the folder cannot be listed).
class FolderSyncSetupController : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClosedCode = 1;
    static constexpr int kCancelledCode = 0;
    static constexpr int kStoppedCode = -1000;

    // Runs the sheet on the parent window; the completion gets the chosen wallet's path, or a null
    // string when the sheet ended any other way than with 1 or -1000.
    static void beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup, std::shared_ptr<FolderTarget> target,
                                     const QString& walletPath, const std::function<void(const QString&)>& completion);

    FolderSyncSetupController(QWidget* parent, SyncSetup& syncSetup, std::shared_ptr<FolderTarget> target,
                              const QString& walletPath);
    ~FolderSyncSetupController() override;

    QString chosenWalletName() const { return m_chosenWalletName; }
    QString chosenWalletPath() const { return m_chosenWalletPath; }
    void exitModalWindowWithCode(int code);

    void reject() override;

private:
    void pressedChooseWalletRadioButton();
    void pressedChooseWalletNext();
    void pressedWalletListOK();
    void goToWalletList();
    void refreshList();
    void reloadWalletList();
    // Asks where the wallet goes; true once the path is chosen.
    bool chooseDestination();
    bool validateDestinationFolder(const QString& folder);
    // Leaves a bookmark of the wallet's new place; false (error shown) when the placeholder cannot be
    // written there.
    bool urlChosenForWallet(const QString& path);

    std::unique_ptr<Ui::FolderSyncSetupController> m_ui;
    SyncSetup& m_syncSetup;
    std::shared_ptr<FolderTarget> m_folderTarget;
    QString m_currentWalletPath;
    QStringList m_walletList;
    bool m_hasWalletList = false;
    QString m_chosenWalletName;
    QString m_chosenWalletPath;
    QStandardItemModel m_walletRows;
};
