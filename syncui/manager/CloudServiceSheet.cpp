#include "syncui/manager/CloudServiceSheet.h"

#include "syncui/manager/SyncLocationIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CloudServiceSheet::CloudServiceSheet(QWidget* parent) : QDialog(parent)
{
    setObjectName("cloudServiceSheet");
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Choose the cloud service to sync with:"), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    const struct {
        const char* name;
        QString text;
        QString icon;
    } services[] = {{"dropboxServiceButton", tr("Dropbox"), "Dropbox"},
                    {"gdriveServiceButton", tr("Google Drive"), "GoogleDrive"},
                    {"oneDriveServiceButton", tr("OneDrive"), "OneDrive"},
                    {"iCloudServiceButton", tr("iCloud Drive"), "iCloud"}};
    for (const auto& service : services) {
        auto* button = new QPushButton(syncSetupImage(service.icon + QStringLiteral("32")), service.text, this);
        button->setObjectName(service.name);
        button->setIconSize(QSize(32, 32));
        button->setMinimumHeight(44);
        layout->addWidget(button);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelCloudServiceButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    layout->addLayout(row);
}

QPushButton* CloudServiceSheet::serviceButton(const QString& name) const { return findChild<QPushButton*>(name); }
