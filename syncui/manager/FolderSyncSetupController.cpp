/*
 * Lets the user choose which wallet a folder location syncs with. With a wallet open it starts on
 * the page offering that wallet; otherwise it goes straight to the folder's list, read once behind
 * a waiting page. `beginSheetWithParent` runs the sheet modally and turns its result code and
 * chosen path into the completion's argument. Wallets already synced with this folder are listed
 * but cannot be selected.
 */
#include "syncui/manager/FolderSyncSetupController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "base/qt/ErrorObject.h"
#include "sync/locations/FolderTarget.h"
#include "sync/setup/SyncSetup.h"
#include "ui_FolderSyncSetupController.h"

#include <QTimer>

void FolderSyncSetupController::beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup,
                                                     std::shared_ptr<FolderTarget> target, const QString& walletPath,
                                                     const std::function<void(const QString&)>& completion)
{
    FolderSyncSetupController sheet(parent, syncSetup, std::move(target), walletPath);
    AppSeams::modalRunner().runModal(sheet);
    // Called in every case, cancelled or not, and while the sheet still exists, since the result
    // and path are read from it.
    completion(setupsheet::chosenPathForCode(sheet.result(), sheet.chosenWalletPath()));
}

FolderSyncSetupController::FolderSyncSetupController(QWidget* parent, SyncSetup& syncSetup,
                                                     std::shared_ptr<FolderTarget> target, const QString& walletPath)
    : WalletChooserSheet(parent, walletPath), m_ui(std::make_unique<Ui::FolderSyncSetupController>()),
      m_syncSetup(syncSetup), m_folderTarget(std::move(target))
{
    m_ui->setupUi(this);
    setObjectName("folderSyncSetup");
    setWindowTitle(tr("Folder Sync Setup"));
    // The model must be set before the `selectionModel()` connection below, because `setModel`
    // installs a new selection model and the old connection would be lost.
    m_ui->walletList->setModel(&m_walletRows);
    m_ui->walletListError->hide();
    connect(m_ui->walletListOkButton, &QPushButton::clicked, this, &FolderSyncSetupController::pressedWalletListOK);
    for (QPushButton* cancel :
         {m_ui->chooseWalletCancelButton, m_ui->walletListCancelButton, m_ui->waitingCancelButton})
        connect(cancel, &QPushButton::clicked, this, &FolderSyncSetupController::reject);
    // The error about a missing choice disappears as soon as the user selects something else.
    connect(m_ui->walletList->selectionModel(), &QItemSelectionModel::selectionChanged, m_ui->walletListError,
            &QWidget::hide);

    if (!m_currentWalletPath.isEmpty()) {
        setUpChooseWalletPage(m_ui->openWalletRadio, m_ui->walletNameText, m_ui->nextButton);
        m_ui->folderSetupPages->setCurrentWidget(m_ui->chooseWalletPage);
    } else {
        goToWalletList();
    }
}

FolderSyncSetupController::~FolderSyncSetupController() = default;

void FolderSyncSetupController::goToWalletList()
{
    // A list that was read successfully is reused, so coming back to this page does not read the
    // folder again.
    if (m_hasWalletList) {
        m_ui->folderSetupPages->setCurrentWidget(m_ui->walletListPage);
        return;
    }
    // The folder is listed on the next turn, so that the waiting page is drawn first.
    m_ui->folderSetupPages->setCurrentWidget(m_ui->waitingPage);
    m_ui->waitingIndicator->setMaximum(0);
    // With `this` as context, the call is dropped if the sheet is destroyed first. From the
    // constructor it fires only once the modal loop runs.
    QTimer::singleShot(0, this, &FolderSyncSetupController::refreshList);
}

void FolderSyncSetupController::refreshList()
{
    ErrorObject error;
    // Runs on the main thread, so the sheet does not respond until the folder has been read.
    const bool listed = m_folderTarget->refreshFileList(&error);
    if (listed) {
        m_walletList = m_folderTarget->fileList();
        // Set only on success; a failed read never counts as a list, not even an empty one.
        m_hasWalletList = true;
        reloadWalletList();
    }
    m_ui->folderSetupPages->setCurrentWidget(m_ui->walletListPage);
    m_ui->waitingIndicator->setMaximum(1);
    if (listed)
        return;
    Alert alert =
        Alert::alertWithTitle(tr("Unable to find the folder"), error.localizedDescription(), tr("OK"), QString());
    alert.parentWindow = this;
    alert.runModal();
    // Without a list there is nothing to choose, so the sheet ends as cancelled once the alert is
    // dismissed.
    exitModalWindowWithCode(setupsheet::kCancelledCode);
}

void FolderSyncSetupController::reloadWalletList()
{
    // Deletes the old items too, as the model owns its rows; without it a reload would double
    // them.
    m_walletRows.clear();
    for (const QString& name : m_walletList) {
        auto* row = new QStandardItem(name);
        // A wallet of the folder that already syncs with this folder location cannot be chosen again.
        if (m_syncSetup.targetQuickList().isCloudWallet(name, Sync::kLocationFolder, m_folderTarget->location()))
            row->setFlags(Qt::NoItemFlags);
        else
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_walletRows.appendRow(row);
    }
}

void FolderSyncSetupController::pressedWalletListOK()
{
    const QModelIndexList rows = m_ui->walletList->selectionModel()->selectedRows();
    const QModelIndex row = rows.isEmpty() ? QModelIndex() : rows.first();
    // No selection and a row without the selectable flag are treated alike: the error shows and
    // the sheet stays open.
    if (!row.isValid() || !(row.flags() & Qt::ItemIsSelectable)) {
        m_ui->walletListError->show();
        return;
    }
    // The item's text is the wallet's name exactly as the folder listed it.
    chooseDestinationFor(row.data().toString());
}
