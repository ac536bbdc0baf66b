#include "syncui/wizards/cloudpages/CloudCompletePage.h"

#include "ui_CloudCompletePage.h"

CloudCompletePage::CloudCompletePage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudCompletePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->completeCloseButton, &QPushButton::clicked, this, &CloudCompletePage::closeClicked);
}

CloudCompletePage::~CloudCompletePage() = default;

void CloudCompletePage::showLink(const QString& walletPath, const QString& locationName)
{
    m_ui->completeWalletNameTextField->setText(walletPath);
    m_ui->completeSyncLocationTextField->setText(locationName);
}
