/*
 * Builds a page with one push button per entry of the add-location table and reports a click as a
 * signal carrying that entry. The constructor creates the buttons and names them after their
 * entries; enableButtons later finds them by those names.
 */
#include "syncui/manager/pages/AddLocationPage.h"

#include "syncui/manager/LocationKindWindows.h"
#include "ui_AddLocationPage.h"

#include <QCoreApplication>
#include <QPushButton>

AddLocationPage::AddLocationPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::AddLocationPage>())
{
    m_ui->setupUi(this);
    // Below the question, above the spacer.
    int place = m_ui->limitedSetupLayout->indexOf(m_ui->limitedSetupText);
    for (const syncui::AddLocationButton* family : syncui::everyAddLocationButton()) {
        auto* button = new QPushButton(QCoreApplication::translate("AddLocationPage", family->text), this);
        // This name is the only tie enableButtons has to the button, so both must take it from the
        // same table entry.
        button->setObjectName(QString::fromLatin1(family->name));
        m_ui->limitedSetupLayout->insertWidget(++place, button);
        // The entry's pointer is kept for as long as the button exists and goes out with the
        // signal, so the table must outlive the page.
        connect(button, &QPushButton::clicked, this, [this, family] { emit addClicked(family); });
    }
}

AddLocationPage::~AddLocationPage() = default;

void AddLocationPage::enableButtons(const std::function<bool(const syncui::AddLocationButton&)>& available)
{
    for (const syncui::AddLocationButton* family : syncui::everyAddLocationButton())
        findChild<QPushButton*>(QString::fromLatin1(family->name))->setEnabled(available(*family));
}
