#pragma once
#include "syncui/wizards/WalletChooserSheet.h"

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
class FolderSyncSetupController : public WalletChooserSheet {
    Q_OBJECT
public:
    // Runs the sheet on the parent window; the completion gets the chosen wallet's path, or a null
    // string when the sheet ended any other way than with 1 or -1000.
    static void beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup, std::shared_ptr<FolderTarget> target,
                                     const QString& walletPath, const std::function<void(const QString&)>& completion);

    FolderSyncSetupController(QWidget* parent, SyncSetup& syncSetup, std::shared_ptr<FolderTarget> target,
                              const QString& walletPath);
    ~FolderSyncSetupController() override;

private:
    void pressedWalletListOK();
    void goToWalletList() override;
    void refreshList();
    void reloadWalletList();

    std::unique_ptr<Ui::FolderSyncSetupController> m_ui;
    SyncSetup& m_syncSetup;
    std::shared_ptr<FolderTarget> m_folderTarget;
    QStringList m_walletList;
    bool m_hasWalletList = false;
    QStandardItemModel m_walletRows;
};
