/*
 * Shows a wallet's properties in a window and converts its file between format versions. The name
 * and date are set straight on labels, while the table is fed by a model that is refreshed along
 * with them. A double-click on a table row leads to the conversion, which asks first and then
 * refreshes everything shown.
 */
#include "app/maintenance/GetInfoController.h"

#include "app/WalletDocument.h"
#include "app/maintenance/WalletInfoModel.h"
#include "appkit/Alert.h"
#include "ui_GetInfoController.h"

#include <QLocale>

GetInfoController::GetInfoController(WalletDocument& document, QWidget* parent)
    : QDialog(parent), m_document(&document), m_ui(std::make_unique<Ui::GetInfoController>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::Window);
    m_model = new WalletInfoModel(document.walletFile(), this);
    m_ui->infoTable->setModel(m_model);
    m_ui->infoTable->resizeColumnToContents(WalletInfoModel::LabelColumn);
    connect(m_ui->infoTable, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleClickRow(index.row()); });
    updateWalletProperties();
}

GetInfoController::~GetInfoController() = default;

void GetInfoController::showWindow()
{
    updateWalletProperties();
    show();
    raise();
    activateWindow();
}

void GetInfoController::updateWalletProperties()
{
    // The document is held by a QPointer, which turns null when it is destroyed; the window then
    // keeps its last values.
    if (!m_document)
        return;
    WalletDatabaseFile& wallet = m_document->walletFile();
    m_ui->nameLabel->setText(wallet.displayName());
    m_ui->dateLabel->setText(QLocale().toString(wallet.dateModified().toLocalTime(), QLocale::ShortFormat));
    m_model->refresh();
}

void GetInfoController::doubleClickRow(int row)
{
    if (row != WalletInfoModel::FormatRow || !m_document)
        return;
    const int32_t version = m_document->walletFile().getDatabaseVersion();
    const int32_t highest = WalletDatabaseFile::maxSupportedDatabaseVersion();
    // A wallet at the highest version goes to the lowest, and one at any other version to the
    // highest. If 3 to 4 were supported, 4 would become 3 and 3 would become 4.
    const int32_t target = version == highest ? WalletDatabaseFile::minSupportedDatabaseVersion() : highest;
    Alert question =
        Alert::alertWithTitle(tr("Convert Wallet Format"),
                              tr("This wallet currently uses format version %1. It will be converted to version %2.")
                                  .arg(version)
                                  .arg(target),
                              tr("OK"), tr("Cancel"));
    question.parentWindow = this;
    // The question runs an event loop in which this window or the document can go away. `alive`
    // must be tested before m_document, since reading a member of a deleted window is undefined.
    const QPointer<GetInfoController> alive(this);
    if (question.runModal() != Alert::firstButtonReturn || !alive || !m_document || m_document->isClosed())
        return;
    WalletError error;
    if (!m_document->walletFile().convertDatabaseToVersion(target, &error)) {
        Alert::presentError(error, this);
        return;
    }
    // Refreshed before the success message, so the window already shows the new version behind it.
    updateWalletProperties();
    Alert done = Alert::alertWithTitle(tr("Wallet Converted"), tr("The wallet was converted successfully."), tr("OK"),
                                       QString());
    done.parentWindow = this;
    done.runModal();
}
