#include "syncui/manager/FolderSyncSetupController.h"

#include "app/Alert.h"
#include "app/AppSeams.h"
#include "app/BookmarkController.h"
#include "app/FilePanel.h"
#include "app/WalletDocumentController.h"
#include "base/qt/ErrorObject.h"
#include "sync/FolderTarget.h"
#include "sync/SyncSetup.h"
#include "ui_FolderSyncSetupController.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void FolderSyncSetupController::beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup,
                                                     std::shared_ptr<FolderTarget> target, const QString& walletPath,
                                                     const std::function<void(const QString&)>& completion)
{
    FolderSyncSetupController sheet(parent, syncSetup, std::move(target), walletPath);
    AppSeams::modalRunner().runModal(sheet);
    const int code = sheet.result();
    completion(code == kClosedCode || code == kStoppedCode ? sheet.chosenWalletPath() : QString());
}

FolderSyncSetupController::FolderSyncSetupController(QWidget* parent, SyncSetup& syncSetup,
                                                     std::shared_ptr<FolderTarget> target, const QString& walletPath)
    : QDialog(parent), m_ui(std::make_unique<Ui::FolderSyncSetupController>()), m_syncSetup(syncSetup),
      m_folderTarget(std::move(target)), m_currentWalletPath(walletPath)
{
    m_ui->setupUi(this);
    setObjectName("folderSyncSetup");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Folder Sync Setup"));
    m_ui->walletList->setModel(&m_walletRows);
    m_ui->walletListError->hide();
    connect(m_ui->openWalletRadio, &QRadioButton::toggled, this,
            &FolderSyncSetupController::pressedChooseWalletRadioButton);
    connect(m_ui->nextButton, &QPushButton::clicked, this, &FolderSyncSetupController::pressedChooseWalletNext);
    connect(m_ui->walletListOkButton, &QPushButton::clicked, this, &FolderSyncSetupController::pressedWalletListOK);
    for (QPushButton* cancel : {m_ui->chooseWalletCancelButton, m_ui->walletListCancelButton, m_ui->waitingCancelButton})
        connect(cancel, &QPushButton::clicked, this, &FolderSyncSetupController::reject);
    connect(m_ui->walletList->selectionModel(), &QItemSelectionModel::selectionChanged, m_ui->walletListError,
            &QWidget::hide);

    if (!m_currentWalletPath.isEmpty()) {
        m_ui->walletNameText->setText(QFileInfo(m_currentWalletPath).fileName());
        m_ui->openWalletRadio->setChecked(true);
        m_ui->folderSetupPages->setCurrentWidget(m_ui->chooseWalletPage);
    } else {
        goToWalletList();
    }
}

FolderSyncSetupController::~FolderSyncSetupController() = default;

void FolderSyncSetupController::exitModalWindowWithCode(int code) { done(code); }

void FolderSyncSetupController::reject() { exitModalWindowWithCode(kCancelledCode); }

void FolderSyncSetupController::pressedChooseWalletRadioButton()
{
    m_ui->nextButton->setText(m_ui->openWalletRadio->isChecked() ? tr("OK") : tr("Next"));
}

void FolderSyncSetupController::pressedChooseWalletNext()
{
    if (m_ui->openWalletRadio->isChecked()) {
        m_chosenWalletPath = m_currentWalletPath;
        exitModalWindowWithCode(kClosedCode);
        return;
    }
    goToWalletList();
}

void FolderSyncSetupController::goToWalletList()
{
    if (m_hasWalletList) {
        m_ui->folderSetupPages->setCurrentWidget(m_ui->walletListPage);
        return;
    }
    // The folder is listed on the next turn, so that the waiting page is drawn first.
    m_ui->folderSetupPages->setCurrentWidget(m_ui->waitingPage);
    m_ui->waitingIndicator->setMaximum(0);
    QTimer::singleShot(0, this, &FolderSyncSetupController::refreshList);
}

void FolderSyncSetupController::refreshList()
{
    ErrorObject error;
    const bool listed = m_folderTarget->refreshFileList(&error);
    if (listed) {
        m_walletList = m_folderTarget->fileList();
        m_hasWalletList = true;
        reloadWalletList();
    }
    m_ui->folderSetupPages->setCurrentWidget(m_ui->walletListPage);
    m_ui->waitingIndicator->setMaximum(1);
    if (listed)
        return;
    Alert alert = Alert::alertWithTitle(tr("Unable to find the folder"), error.localizedDescription(), tr("OK"),
                                        QString());
    alert.parentWindow = this;
    alert.runModal();
    exitModalWindowWithCode(kCancelledCode);
}

void FolderSyncSetupController::reloadWalletList()
{
    m_walletRows.clear();
    for (const QString& name : m_walletList) {
        auto* row = new QStandardItem(name);
        // A wallet of the folder that already syncs with this folder location cannot be chosen again.
        if (m_syncSetup.targetQuickList().isCloudWallet(name, QStringLiteral("FolderTarget"),
                                                        m_folderTarget->location()))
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
    if (!row.isValid() || !(row.flags() & Qt::ItemIsSelectable)) {
        m_ui->walletListError->show();
        return;
    }
    m_chosenWalletName = row.data().toString();
    if (chooseDestination())
        exitModalWindowWithCode(kClosedCode);
}

bool FolderSyncSetupController::chooseDestination()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.prompt = tr("Choose");
    panel.message = tr("Please choose the location where the downloaded wallet will be saved.");
    panel.title = panel.message;
    panel.parentWindow = this;
    panel.validate = [this](const QString& folder) { return validateDestinationFolder(folder); };
    const QString folder = panel.run();
    if (folder.isEmpty())
        return false;
    return urlChosenForWallet(QDir(folder).filePath(m_chosenWalletName));
}

bool FolderSyncSetupController::validateDestinationFolder(const QString& folder)
{
    if (!QFileInfo::exists(QDir(folder).filePath(m_chosenWalletName)))
        return true;
    return Alert::showYesNoAlertWithTitle(
        tr("Use Existing File?"),
        tr("A wallet file with the same name already exists in this location. Do you want to sync with the existing "
           "file?"));
}

bool FolderSyncSetupController::urlChosenForWallet(const QString& path)
{
    BookmarkController bookmarks;
    const QUrl url = QUrl::fromLocalFile(path);
    if (QFileInfo::exists(path)) {
        bookmarks.saveBookmarkOfSecureUrl(url);
        m_chosenWalletPath = path;
        return true;
    }
    // An empty file, never over an existing one, so that the bookmark names a place the later sync
    // may write; it is removed again at once.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int failure = errno;
        WalletDocumentController::presentErrorOn(
            ErrorObject(QStringLiteral("NSPOSIXErrorDomain"), failure,
                        {{ErrorObject::localizedDescriptionKey,
                          tr("The file \u201c%1\u201d couldn\u2019t be saved in the folder \u201c%2\u201d. (%3)")
                              .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath(),
                                   QString::fromLocal8Bit(std::strerror(failure)))}}),
            this);
        return false;
    }
    ::close(fd);
    bookmarks.saveBookmarkOfSecureUrl(url);
    ::unlink(encoded.constData());
    m_chosenWalletPath = path;
    return true;
}
