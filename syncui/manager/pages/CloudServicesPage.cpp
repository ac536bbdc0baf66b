/*
 * Turns clicks on the form's service buttons into one signal carrying the location kind, as the
 * kinds table pairs them.
 */
#include "syncui/manager/pages/CloudServicesPage.h"

#include "syncui/manager/LocationKindWindows.h"
#include "ui_CloudServicesPage.h"

CloudServicesPage::CloudServicesPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudServicesPage>())
{
    m_ui->setupUi(this);
    // Kinds without a button name have no place here; a name given must be that of a push button
    // in the form.
    for (const syncui::LocationKindWindows& kind : syncui::everyKindsWindows()) {
        if (!kind.cloudPageButton)
            continue;
        auto* button = findChild<QPushButton*>(QString::fromLatin1(kind.cloudPageButton));
        connect(button, &QPushButton::clicked, this, [this, service = kind.kind] { emit serviceChosen(service); });
    }
}

CloudServicesPage::~CloudServicesPage() = default;
