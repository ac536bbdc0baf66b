/*
 * Lists wallet names in a one-column table and reports the selected one. The owner fills the list
 * with setWallets, reads selectedWallet after nextClicked, and answers with showWarning or
 * showChecking. Next is passed on even with nothing selected, so the owner has to handle the null
 * name.
 */
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"

#include "ui_CloudWalletsPage.h"

#include <QStandardItemModel>

CloudWalletsPage::CloudWalletsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CloudWalletsPage>()), m_model(new QStandardItemModel(this))
{
    m_ui->setupUi(this);
    m_ui->cloudWalletsTableView->setModel(m_model);
    m_ui->cloudWalletsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table gets its selection model from setModel, so this connection has to come after it.
    connect(m_ui->cloudWalletsTableView->selectionModel(), &QItemSelectionModel::selectionChanged,
            m_ui->cloudWalletsWarningTextField, &QWidget::hide);
    connect(m_ui->cloudWalletsNextButton, &QPushButton::clicked, this, &CloudWalletsPage::nextClicked);
    connect(m_ui->cloudWalletsCancelButton, &QPushButton::clicked, this, &CloudWalletsPage::cancelClicked);
}

CloudWalletsPage::~CloudWalletsPage() = default;

void CloudWalletsPage::setWallets(const QStringList& names, const std::function<bool(const QString&)>& isAvailable)
{
    m_model->clear();
    for (const QString& name : names) {
        // The model takes ownership of the item when it is appended.
        auto* row = new QStandardItem(name);
        row->setEditable(false);
        if (!isAvailable(name))
            row->setFlags(row->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        m_model->appendRow(row);
    }
    showChecking(false);
    // Clearing the model resets the selection without a selectionChanged signal, so the warning
    // has to be hidden here as well.
    m_ui->cloudWalletsWarningTextField->hide();
}

QString CloudWalletsPage::selectedWallet() const
{
    const QModelIndexList rows = m_ui->cloudWalletsTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

void CloudWalletsPage::showWarning() { m_ui->cloudWalletsWarningTextField->show(); }

void CloudWalletsPage::showChecking(bool shown)
{
    m_ui->cloudProgressIndicator->setVisible(shown);
    m_ui->checkingCloudTextField->setVisible(shown);
}
