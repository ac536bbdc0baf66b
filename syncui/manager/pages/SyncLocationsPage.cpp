/*
 * Shows the links of a sync set-up in a table and its syncing wallets in a list that folds open.
 * Opening stores a pointer to the set-up, and reload copies the current wallet's links into the
 * table's model; clicks leave as signals. Selection changes and model resets both lead to
 * enableCommands, which keeps the buttons in step. Searches use the links held by the model, while
 * selectedLink asks the set-up again.
 */
#include "syncui/manager/pages/SyncLocationsPage.h"

#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/SyncingWalletDelegate.h"
#include "ui_SyncLocationsPage.h"

#include <QHeaderView>

SyncLocationsPage::SyncLocationsPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::SyncLocationsPage>())
{
    m_ui->setupUi(this);
    QTableView& table = *m_ui->locationTable;
    table.verticalHeader()->hide();
    table.horizontalHeader()->setStretchLastSection(true);
    table.setModel(&m_locations);
    // A width is kept only for a column that exists, so this follows setModel.
    table.setColumnWidth(SyncLocationsModel::Location, 220);
    m_ui->syncingWalletsList->setModel(&m_syncingWallets);
    m_ui->syncingWalletsList->setItemDelegate(new SyncingWalletDelegate(m_ui->syncingWalletsList));
    // The table gets its selection model from setModel, so the connection comes after it.
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, &SyncLocationsPage::enableCommands);
    // A model reset clears the selection without selectionChanged, so the buttons need this second
    // trigger.
    connect(&m_locations, &QAbstractItemModel::modelReset, this, &SyncLocationsPage::enableCommands);
    connect(&table, &QWidget::customContextMenuRequested, this, &SyncLocationsPage::requestDirectionMenu);
    connect(&table, &QAbstractItemView::doubleClicked, this, &SyncLocationsPage::editClicked);
    connect(m_ui->addButton, &QPushButton::clicked, this, &SyncLocationsPage::addClicked);
    connect(m_ui->editButton, &QPushButton::clicked, this, &SyncLocationsPage::editClicked);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &SyncLocationsPage::removeClicked);
    connect(m_ui->downloadButton, &QPushButton::clicked, this, &SyncLocationsPage::downloadClicked);
    connect(m_ui->syncingWalletsToggle, &QToolButton::clicked, this, &SyncLocationsPage::showSyncingWallets);
}

SyncLocationsPage::~SyncLocationsPage()
{
    // The views, children of the page, outlive the models it holds: they let go of them first.
    m_ui->locationTable->setModel(nullptr);
    m_ui->syncingWalletsList->setModel(nullptr);
}

// The set-up and path are stored first because reload and showSyncingWallets read them. Setting
// the toggle from code emits no clicked signal, so the list is folded by a direct call.
void SyncLocationsPage::open(SyncSetup& setup, const QString& walletPath)
{
    m_setup = &setup;
    m_walletPath = walletPath;
    m_ui->locationTable->setColumnHidden(SyncLocationsModel::Direction, walletPath.isEmpty());
    m_ui->locationTable->setFocus();
    reload();
    showSyncingWallets(false);
    m_ui->syncingWalletsToggle->setChecked(false);
}

// With the pointer dropped, selectedLink gives nothing and showSyncingWallets returns at once
// until the next open.
void SyncLocationsPage::close()
{
    m_setup = nullptr;
    m_locations.setLinks({});
}

void SyncLocationsPage::reload()
{
    if (m_setup)
        m_locations.setLinks(m_setup->targetQuickList().getWalletTargetLinksForWallet(m_walletPath));
    else
        m_locations.setLinks({});
}

void SyncLocationsPage::refreshSyncingWallets()
{
    if (m_setup && m_ui->syncingWalletsToggle->isChecked())
        showSyncingWallets(true);
}

// The table row serves as the index into the freshly read links, which relies on their order being
// that of the last reload. The bound check covers a list that has shrunk: row 2 of a list now
// holding two links gives nothing.
std::optional<WalletTargetLink> SyncLocationsPage::selectedLink() const
{
    const int row = selectedRow();
    if (row < 0 || !m_setup)
        return std::nullopt;
    std::vector<WalletTargetLink> links = m_setup->targetQuickList().getWalletTargetLinksForWallet(m_walletPath);
    if (row >= static_cast<int>(links.size()))
        return std::nullopt;
    return links[static_cast<size_t>(row)];
}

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

// Links without a target are passed over but still count as rows, so the result remains a valid
// table row.
int SyncLocationsPage::rowWhere(const std::function<bool(const Target&)>& test) const
{
    const std::vector<WalletTargetLink>& links = m_locations.links();
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].target && test(*links[i].target))
            return static_cast<int>(i);
    return -1;
}

void SyncLocationsPage::selectLocationNamed(const QString& name)
{
    // A search that finds nothing hands -1 to selectRow, which clears the selection instead of
    // leaving the former one.
    selectRow(rowWhere([&](const Target& target) { return target.userFriendlyName() == name; }));
}

void SyncLocationsPage::selectLocationAt(const QString& path)
{
    selectRow(rowWhere([&](const Target& target) { return target.location() == path; }));
}

void SyncLocationsPage::enableCommands()
{
    const int row = selectedRow();
    const bool selected = row >= 0;
    // The row is checked against the model before it indexes the links. An unset canDownload
    // leaves Download disabled, since calling an empty std::function would throw.
    const bool listed = selected && row < m_locations.rowCount();
    m_ui->editButton->setEnabled(selected);
    m_ui->removeButton->setEnabled(selected);
    m_ui->downloadButton->setEnabled(listed && canDownload &&
                                     canDownload(*m_locations.links()[static_cast<size_t>(row)].target));
}

// Reads the wallets anew on each call, even when folding shut. Open, exactly one of the list and
// the label is visible; shut, neither is.
void SyncLocationsPage::showSyncingWallets(bool open)
{
    if (!m_setup)
        return;
    m_syncingWallets.setPaths(getSyncingWalletsArray(*m_setup));
    const bool anyWallet = !m_syncingWallets.paths().isEmpty();
    m_ui->syncingWalletsList->setVisible(open && anyWallet);
    m_ui->noSyncingWalletsLabel->setVisible(open && !anyWallet);
    m_ui->syncingWalletsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_ui->syncingWalletsLabel->setText(open ? tr("Hide all wallets setup for syncing")
                                            : tr("Show all wallets setup for syncing"));
}

void SyncLocationsPage::requestDirectionMenu(const QPoint& position)
{
    QTableView& table = *m_ui->locationTable;
    const QModelIndex index = table.indexAt(position);
    if (!index.isValid())
        return;
    // Selecting before the signal lets its receiver get the clicked location from selectedLink.
    selectRow(index.row());
    // The position is in the viewport's coordinates, so the viewport maps it; the table's own
    // origin would be off by the headers.
    emit directionMenuRequested(table.viewport()->mapToGlobal(position));
}
