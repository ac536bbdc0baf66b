/*
 * Collects the password for a wallet and shows the state of its check. The page does not judge the
 * password itself: Next only emits a signal, and the outcome comes back through setChecking() and
 * showWrongPassword().
 */
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"

#include "ui_CloudPasswordPage.h"

CloudPasswordPage::CloudPasswordPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::CloudPasswordPage>())
{
    m_ui->setupUi(this);
    // textEdited reports only the user's typing, so a warning goes at the next keystroke but not
    // when code changes the field.
    connect(m_ui->passwordWalletPasswordTextField, &QLineEdit::textEdited, m_ui->passwordWarningTextField,
            &QWidget::hide);
    connect(m_ui->passwordNextButton, &QPushButton::clicked, this, &CloudPasswordPage::nextClicked);
    connect(m_ui->passwordBackButton, &QPushButton::clicked, this, &CloudPasswordPage::backClicked);
    connect(m_ui->passwordCancelButton, &QPushButton::clicked, this, &CloudPasswordPage::cancelClicked);
}

CloudPasswordPage::~CloudPasswordPage() = default;

void CloudPasswordPage::setWallet(const QString& walletName, const QString& hint)
{
    m_ui->passwordWalletNameField->setText(walletName);
    m_ui->passwordHintValueTextField->setText(hint);
    // The label and the value are hidden together, so that a wallet without a hint leaves no bare
    // label.
    m_ui->passwordHintValueTextField->setVisible(!hint.isEmpty());
    m_ui->passwordHintLabelTextField->setVisible(!hint.isEmpty());
}

// Drops the password typed on an earlier visit; the wallet's name and hint stay as setWallet()
// left them.
void CloudPasswordPage::prepare()
{
    m_ui->passwordWarningTextField->hide();
    m_ui->passwordWalletPasswordTextField->clear();
    m_ui->passwordProgressIndicator->hide();
}

QString CloudPasswordPage::password() const { return m_ui->passwordWalletPasswordTextField->text(); }

void CloudPasswordPage::setChecking(bool checking) { m_ui->passwordProgressIndicator->setVisible(checking); }

void CloudPasswordPage::showWrongPassword() { m_ui->passwordWarningTextField->show(); }
