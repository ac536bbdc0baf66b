#include "syncui/manager/CloudServiceSheet.h"

#include "syncui/manager/LocationKindWindows.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_CloudServiceSheet.h"

CloudServiceSheet::CloudServiceSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CloudServiceSheet>())
{
    m_ui->setupUi(this);
    for (const syncui::LocationKindWindows& kind : syncui::everyKindsWindows())
        if (kind.serviceSheetButton)
            serviceButton(QString::fromLatin1(kind.serviceSheetButton))
                ->setIcon(syncSetupImage(QString::fromLatin1(kind.largeIcon)));
    connect(m_ui->cancelCloudServiceButton, &QPushButton::clicked, this, &QDialog::reject);
}

CloudServiceSheet::~CloudServiceSheet() = default;

QPushButton* CloudServiceSheet::serviceButton(const QString& name) const { return findChild<QPushButton*>(name); }
