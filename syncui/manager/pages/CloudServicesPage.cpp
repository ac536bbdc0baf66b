#include "syncui/manager/pages/CloudServicesPage.h"

#include "ui_CloudServicesPage.h"

CloudServicesPage::CloudServicesPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudServicesPage>())
{
    m_ui->setupUi(this);
    const auto choose = [this](QPushButton* button, const QString& targetClass) {
        connect(button, &QPushButton::clicked, this, [this, targetClass] { emit serviceChosen(targetClass); });
    };
    choose(m_ui->dropboxSetupButton, QStringLiteral("DropboxTarget"));
    choose(m_ui->gdriveSetupButton, QStringLiteral("GDriveTarget"));
    choose(m_ui->oneDriveSetupButton, QStringLiteral("OneDriveTarget"));
    choose(m_ui->iCloudSetupButton, QStringLiteral("iCloudTarget"));
}

CloudServicesPage::~CloudServicesPage() = default;
