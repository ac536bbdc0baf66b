/*
 * Shows the form for a password that is already set and passes the presses of Next and Cancel on
 * as signals; checking the password is left to the code that receives nextPressed. The owner given
 * to the constructor decides the title and whether the page has a validating box. setUp blanks the
 * page for another use and ends with setValidating(false), so Next can be pressed again.
 */
#include "app/security/CurrentPasswordPage.h"

#include "app/security/SecurityPageKit.h"
#include "ui_CurrentPasswordPage.h"

CurrentPasswordPage::CurrentPasswordPage(SecurityPasswordOwner owner, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CurrentPasswordPage>())
{
    m_ui->setupUi(this);
    styleSecurityPage(*this);
    m_ui->hintLabel->hide();
    if (owner == SecurityPasswordOwner::CloudWallet) {
        m_ui->title->setText(tr("Enter the current password of the cloud wallet:"));
        renameWithPrefix(*this, "current", "currentCloud");
    } else {
        // The wallet's password is checked at once.
        delete m_ui->validatingBox;
        // The deleted box must read as null: setValidating tests this pointer and would otherwise
        // touch freed memory.
        m_ui->validatingBox = nullptr;
        m_ui->currentPasswordNextButton->setDefault(true);
    }
    hideErrorOnInput(m_ui->currentPasswordField, m_ui->currentPasswordError);
    connectHintToggle(m_ui->showHintButton, m_ui->hintLabel);
    connect(m_ui->currentPasswordNextButton, &QPushButton::clicked, this, &CurrentPasswordPage::nextPressed);
    connect(m_ui->currentPasswordCancelButton, &QPushButton::clicked, this, &CurrentPasswordPage::cancelPressed);
}

CurrentPasswordPage::~CurrentPasswordPage() = default;

void CurrentPasswordPage::setUp(const QString& hint)
{
    m_ui->currentPasswordField->clear();
    m_ui->currentPasswordError->hide();
    m_ui->hintLabel->setText(hint);
    m_ui->hintLabel->hide();
    m_ui->currentHintBox->setVisible(!hint.isEmpty());
    setValidating(false);
}

QString CurrentPasswordPage::password() const { return m_ui->currentPasswordField->text(); }

void CurrentPasswordPage::clearPassword() { m_ui->currentPasswordField->clear(); }

void CurrentPasswordPage::showError(const QString& text, bool selectPassword)
{
    m_ui->currentPasswordError->setText(text);
    m_ui->currentPasswordError->show();
    if (selectPassword)
        m_ui->currentPasswordField->selectAll();
}

void CurrentPasswordPage::setValidating(bool validating)
{
    // Next stays disabled during a check, so a second click cannot send nextPressed again; Cancel
    // is left as it is.
    m_ui->currentPasswordNextButton->setEnabled(!validating);
    if (m_ui->validatingBox)
        m_ui->validatingBox->setVisible(validating);
}

void CurrentPasswordPage::focusPassword() { m_ui->currentPasswordField->setFocus(); }
