/*
 * Shows how the set-up ended: showLink() fills in the wallet and location and words the title by
 * the outcome of the first sync, while Close goes out as a signal.
 */
#include "syncui/wizards/cloudpages/CloudCompletePage.h"

#include "ui_CloudCompletePage.h"

CloudCompletePage::CloudCompletePage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudCompletePage>())
{
    m_ui->setupUi(this);
    connect(m_ui->completeCloseButton, &QPushButton::clicked, this, &CloudCompletePage::closeClicked);
}

CloudCompletePage::~CloudCompletePage() = default;

void CloudCompletePage::showLink(const QString& walletPath, const QString& locationName, bool firstSyncFailed)
{
    m_ui->completeTitleTextField->setText(firstSyncFailed ? tr("Sync is set up, but the first sync failed.")
                                                          : tr("Sync is set up."));
    // Set both ways, so a note left by an earlier failure goes away on success.
    m_ui->completeFirstSyncFailedTextField->setVisible(firstSyncFailed);
    m_ui->completeWalletNameTextField->setText(walletPath);
    m_ui->completeSyncLocationTextField->setText(locationName);
}
