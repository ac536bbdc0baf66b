#include "syncui/manager/pages/SyncLocationsPage.h"

#include "syncui/manager/SyncLocationsModel.h"
#include "syncui/manager/SyncingWalletDelegate.h"
#include "ui_SyncLocationsPage.h"

#include <QHeaderView>

SyncLocationsPage::SyncLocationsPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::SyncLocationsPage>())
{
    m_ui->setupUi(this);
    m_ui->locationTable->verticalHeader()->hide();
    m_ui->locationTable->horizontalHeader()->setStretchLastSection(true);
    m_ui->syncingWalletsList->setItemDelegate(new SyncingWalletDelegate(m_ui->syncingWalletsList));
    connect(m_ui->locationTable, &QWidget::customContextMenuRequested, this, &SyncLocationsPage::requestDirectionMenu);
    connect(m_ui->locationTable, &QAbstractItemView::doubleClicked, this, &SyncLocationsPage::editClicked);
    connect(m_ui->addButton, &QPushButton::clicked, this, &SyncLocationsPage::addClicked);
    connect(m_ui->editButton, &QPushButton::clicked, this, &SyncLocationsPage::editClicked);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &SyncLocationsPage::removeClicked);
    connect(m_ui->downloadButton, &QPushButton::clicked, this, &SyncLocationsPage::downloadClicked);
    connect(m_ui->syncingWalletsToggle, &QToolButton::clicked, this, &SyncLocationsPage::syncingWalletsToggled);
}

SyncLocationsPage::~SyncLocationsPage() = default;

void SyncLocationsPage::setModels(QAbstractItemModel* locations, QAbstractItemModel* syncingWallets)
{
    m_ui->locationTable->setModel(locations);
    m_ui->locationTable->setColumnWidth(SyncLocationsModel::Location, 220);
    m_ui->syncingWalletsList->setModel(syncingWallets);
    connect(m_ui->locationTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SyncLocationsPage::selectionChanged);
    connect(locations, &QAbstractItemModel::modelReset, this, &SyncLocationsPage::selectionChanged);
}

void SyncLocationsPage::showDirections(bool shown)
{
    m_ui->locationTable->setColumnHidden(SyncLocationsModel::Direction, !shown);
}

void SyncLocationsPage::focusLocations() { m_ui->locationTable->setFocus(); }

int SyncLocationsPage::selectedRow() const
{
    const QModelIndexList rows = m_ui->locationTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SyncLocationsPage::selectRow(int row)
{
    QTableView& table = *m_ui->locationTable;
    if (row < 0 || row >= table.model()->rowCount())
        table.clearSelection();
    else
        table.selectRow(row);
}

void SyncLocationsPage::enableCommands(bool selected, bool canDownload)
{
    m_ui->editButton->setEnabled(selected);
    m_ui->removeButton->setEnabled(selected);
    m_ui->downloadButton->setEnabled(selected && canDownload);
}

void SyncLocationsPage::showSyncingWallets(bool open, bool anyWallet)
{
    m_ui->syncingWalletsList->setVisible(open && anyWallet);
    m_ui->noSyncingWalletsLabel->setVisible(open && !anyWallet);
    m_ui->syncingWalletsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_ui->syncingWalletsLabel->setText(open ? tr("Hide all wallets setup for syncing")
                                            : tr("Show all wallets setup for syncing"));
}

bool SyncLocationsPage::syncingWalletsOpen() const { return m_ui->syncingWalletsToggle->isChecked(); }

void SyncLocationsPage::setSyncingWalletsOpen(bool open) { m_ui->syncingWalletsToggle->setChecked(open); }

void SyncLocationsPage::requestDirectionMenu(const QPoint& position)
{
    QTableView& table = *m_ui->locationTable;
    const QModelIndex index = table.indexAt(position);
    if (!index.isValid())
        return;
    selectRow(index.row());
    emit directionMenuRequested(table.viewport()->mapToGlobal(position));
}
