/*
 * Shows whether Touch ID is on and passes the user's clicks on as signals, changing no setting
 * itself.
 */
#include "app/security/TouchIDPage.h"

#include "app/security/SecurityPageKit.h"
#include "ui_TouchIDPage.h"

TouchIDPage::TouchIDPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TouchIDPage>())
{
    m_ui->setupUi(this);
    // Looks up the form's children, so it must follow setupUi.
    styleSecurityPage(*this);
    connect(m_ui->touchIDSwitch, &QCheckBox::clicked, this, &TouchIDPage::switchClicked);
    connect(m_ui->touchIDDoneButton, &QPushButton::clicked, this, &TouchIDPage::donePressed);
}

TouchIDPage::~TouchIDPage() = default;

void TouchIDPage::setUp(bool touchIDOn)
{
    // setChecked emits toggled but not clicked, so no switchClicked comes from here.
    m_ui->touchIDSwitch->setChecked(touchIDOn);
    m_ui->touchIDStatusLabel->setText(touchIDOn ? tr("Touch ID is enabled for this wallet")
                                                : tr("Touch ID is not enabled for this wallet"));
}
