/*
 * Turns the buttons of the security manager's first page into signals and fits the page to the
 * wallet. It keeps no state of its own: setUp has to be called again when the password, the cloud
 * wallet or the Touch ID setting changes.
 */
#include "app/security/SecurityMainPage.h"

#include "app/security/SecurityPageKit.h"
#include "ui_SecurityMainPage.h"

SecurityMainPage::SecurityMainPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::SecurityMainPage>())
{
    m_ui->setupUi(this);
    styleSecurityPage(*this);
    connect(m_ui->changePasswordButton, &QPushButton::clicked, this, &SecurityMainPage::changePasswordPressed);
    // Setting a first password and changing one send the same signal, so the receiver must find
    // out from the wallet which of the two is meant.
    connect(m_ui->setPasswordButton, &QPushButton::clicked, this, &SecurityMainPage::changePasswordPressed);
    connect(m_ui->changeCloudPasswordButton, &QPushButton::clicked, this,
            &SecurityMainPage::changeCloudPasswordPressed);
    connect(m_ui->touchIDButton, &QPushButton::clicked, this, &SecurityMainPage::touchIDPressed);
    connect(m_ui->resetCardButton, &QPushButton::clicked, this, &SecurityMainPage::resetCardPressed);
    connect(m_ui->lockOptionsButton, &QPushButton::clicked, this, &SecurityMainPage::lockOptionsPressed);
    connect(m_ui->doneButton, &QPushButton::clicked, this, &SecurityMainPage::donePressed);
}

SecurityMainPage::~SecurityMainPage() = default;

void SecurityMainPage::setUp(bool noPasswordWallet, bool hasCloudWallet, std::optional<bool> touchIDOn)
{
    m_ui->hasPasswordBox->setVisible(!noPasswordWallet);
    m_ui->noPasswordBox->setVisible(noPasswordWallet);
    m_ui->cloudPasswordBox->setVisible(hasCloudWallet);
    m_ui->touchIDButton->setVisible(touchIDOn.has_value());
    // This tests whether there is a value, not what it is: false still shows the button, with the
    // text for Off, while no value hides it.
    if (touchIDOn)
        m_ui->touchIDButton->setText(*touchIDOn ? tr("Touch ID: On") : tr("Touch ID: Off"));
    m_ui->lockOptionsSubtitle->setText(noPasswordWallet
                                           ? tr("Enable lock options by setting a password for this wallet.")
                                           : tr("Use lock options to better protect your wallet."));
}
