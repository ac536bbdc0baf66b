/*
 * Asks whether the open wallet or one at the service is to sync. The page only holds the answer:
 * Next and Cancel go out as signals, and the listener reads syncsOpenWallet() to decide where to
 * go.
 */
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"

#include "ui_CloudChooseWalletPage.h"

#include <QFileInfo>

CloudChooseWalletPage::CloudChooseWalletPage(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CloudChooseWalletPage>())
{
    m_ui->setupUi(this);
    connect(m_ui->chooseWalletNextButton, &QPushButton::clicked, this, &CloudChooseWalletPage::nextClicked);
    connect(m_ui->chooseWalletCancelButton, &QPushButton::clicked, this, &CloudChooseWalletPage::cancelClicked);
}

CloudChooseWalletPage::~CloudChooseWalletPage() = default;

void CloudChooseWalletPage::setServiceName(const QString& service)
{
    m_ui->chooseWalletChooseCloudWalletButton->setText(tr("Choose a wallet that is on %1.").arg(service));
}

void CloudChooseWalletPage::prepare(const QString& walletPath)
{
    // Only the file name is shown: /docs/a.wallet appears as "a.wallet".
    m_ui->chooseWalletOpenWalletTextField->setText(walletPath.isEmpty() ? tr("<None>")
                                                                        : QFileInfo(walletPath).fileName());
    // Falls back to the open wallet only when neither button is on, so a choice made earlier
    // survives coming back to the page.
    if (!m_ui->chooseWalletSelectOpenWalletButton->isChecked() &&
        !m_ui->chooseWalletChooseCloudWalletButton->isChecked())
        m_ui->chooseWalletSelectOpenWalletButton->setChecked(true);
}

bool CloudChooseWalletPage::syncsOpenWallet() const { return m_ui->chooseWalletSelectOpenWalletButton->isChecked(); }
