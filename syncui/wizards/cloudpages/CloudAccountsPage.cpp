/*
 * Lists accounts in a table and reports the chosen one by signal. setAccounts() fills the model
 * and m_accounts in the same order, so a selected row number serves directly as the index into
 * m_accounts. Next reads the selection, and either emits the account or shows the warning.
 */
#include "syncui/wizards/cloudpages/CloudAccountsPage.h"

#include "sync/locations/Target.h"
#include "ui_CloudAccountsPage.h"

#include <QStandardItemModel>

CloudAccountsPage::CloudAccountsPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CloudAccountsPage>()), m_model(new QStandardItemModel(this))
{
    m_ui->setupUi(this);
    m_ui->cloudAccountsTableView->setModel(m_model);
    m_ui->cloudAccountsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected only after setModel(), which gives the view a new selection model; an earlier
    // connection would be to the old one.
    connect(m_ui->cloudAccountsTableView->selectionModel(), &QItemSelectionModel::selectionChanged,
            m_ui->cloudAccountsWarningTextField, &QWidget::hide);
    connect(m_ui->cloudAccountsNextButton, &QPushButton::clicked, this, &CloudAccountsPage::pressedNextButton);
    connect(m_ui->addCloudAccountButton, &QPushButton::clicked, this, &CloudAccountsPage::addAccountClicked);
    connect(m_ui->cloudAccountsCancelButton, &QPushButton::clicked, this, &CloudAccountsPage::cancelClicked);
}

CloudAccountsPage::~CloudAccountsPage() = default;

void CloudAccountsPage::setAccounts(std::vector<std::shared_ptr<Target>> accounts)
{
    m_accounts = std::move(accounts);
    m_model->clear();
    for (const std::shared_ptr<Target>& account : m_accounts) {
        auto* row = new QStandardItem(account->userFriendlyName());
        // The text is only a label, so editing it in the table would not rename the account.
        row->setEditable(false);
        m_model->appendRow(row);
    }
}

void CloudAccountsPage::prepare() { m_ui->cloudAccountsWarningTextField->hide(); }

void CloudAccountsPage::pressedNextButton()
{
    const QModelIndexList rows = m_ui->cloudAccountsTableView->selectionModel()->selectedRows();
    // The bounds check guards the index below: with two accounts, rows 0 and 1 pass and row 2
    // brings up the warning.
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(m_accounts.size())) {
        m_ui->cloudAccountsWarningTextField->show();
        return;
    }
    emit accountChosen(m_accounts[static_cast<size_t>(rows.first().row())]);
}
