/*
 * Offers the cloud services as buttons and opens the set-up wizard of the one clicked. Both the
 * icons and the click handlers come from the table everyKindsWindows(), where an entry without a
 * button name is passed over, so a new service needs a table entry and a button of that name in
 * the form.
 */
#include "syncui/manager/CloudServiceSheet.h"

#include "syncui/manager/LocationAdding.h"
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

void syncui::chooseCloudService(LocationAdding& manager)
{
    QWidget& window = manager.parentWindow();
    auto* sheet = window.findChild<CloudServiceSheet*>();
    if (!sheet) {
        sheet = new CloudServiceSheet(&window);
        // Connected only when the sheet is made; doing it on a later call would open several
        // wizards for one click.
        for (const LocationKindWindows& service : everyKindsWindows())
            if (service.serviceSheetButton)
                QObject::connect(sheet->serviceButton(QString::fromLatin1(service.serviceSheetButton)),
                                 &QPushButton::clicked, sheet, [sheet, &manager, kind = service.kind] {
                                     // The sheet is closed first, so the wizard does not open on a
                                     // window that still shows it.
                                     sheet->accept();
                                     manager.clearListSelection();
                                     // The wallet path is read at the click, not when the sheet
                                     // was made. The null target leaves the account to the user.
                                     manager.openCloudServiceWizard(kind, manager.walletPath(), nullptr);
                                 });
    }
    sheet->open();
}
