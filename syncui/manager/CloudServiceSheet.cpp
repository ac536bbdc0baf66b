#include "syncui/manager/CloudServiceSheet.h"

#include "syncui/manager/SyncLocationIcons.h"
#include "ui_CloudServiceSheet.h"

CloudServiceSheet::CloudServiceSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CloudServiceSheet>())
{
    m_ui->setupUi(this);
    const std::pair<QPushButton*, const char*> pictures[] = {{m_ui->dropboxServiceButton, "Dropbox32"},
                                                             {m_ui->gdriveServiceButton, "GoogleDrive32"},
                                                             {m_ui->oneDriveServiceButton, "OneDrive32"},
                                                             {m_ui->iCloudServiceButton, "iCloud32"}};
    for (const auto& [button, picture] : pictures)
        button->setIcon(syncSetupImage(QString::fromLatin1(picture)));
    connect(m_ui->cancelCloudServiceButton, &QPushButton::clicked, this, &QDialog::reject);
}

CloudServiceSheet::~CloudServiceSheet() = default;

QPushButton* CloudServiceSheet::serviceButton(const QString& name) const { return findChild<QPushButton*>(name); }
