/*
 * Collects a new password with its hint, or the choice of no password, and hands the result out
 * through takeNewPassword. Ticking the no-password box empties and disables the three fields.
 * savePressed only announces the click; the entries are checked when takeNewPassword is called.
 */
#include "app/security/NewPasswordPage.h"

#include "app/security/SecurityPageKit.h"
#include "ui_NewPasswordPage.h"

NewPasswordPage::NewPasswordPage(SecurityPasswordOwner owner, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::NewPasswordPage>())
{
    m_ui->setupUi(this);
    styleSecurityPage(*this);
    if (owner == SecurityPasswordOwner::CloudWallet) {
        m_ui->title->setText(tr("Enter the new password of the cloud wallet:"));
        renameWithPrefix(*this, "new", "newCloud");
    } else {
        m_ui->newPasswordSaveButton->setDefault(true);
    }
    hideErrorOnInput(m_ui->newPasswordField, m_ui->newPasswordError);
    hideErrorOnInput(m_ui->newConfirmField, m_ui->newConfirmError);
    connect(m_ui->newNoPasswordBox, &QCheckBox::toggled, this, &NewPasswordPage::toggledNoPassword);
    connect(m_ui->newPasswordSaveButton, &QPushButton::clicked, this, &NewPasswordPage::savePressed);
    connect(m_ui->newPasswordCancelButton, &QPushButton::clicked, this, &NewPasswordPage::cancelPressed);
}

NewPasswordPage::~NewPasswordPage() = default;

void NewPasswordPage::setUp()
{
    for (QLineEdit* field : {m_ui->newPasswordField, m_ui->newConfirmField, m_ui->newHintField}) {
        field->clear();
        field->setEnabled(true);
    }
    m_ui->newPasswordError->hide();
    m_ui->newConfirmError->hide();
    // A box that is already off sends no toggled signal, so the fields, errors and warning are
    // reset directly here instead of through toggledNoPassword.
    m_ui->newNoPasswordBox->setChecked(false);
    m_ui->newNoPasswordWarning->hide();
}

void NewPasswordPage::setNoPasswordOffered(bool offered) { m_ui->newNoPasswordBox->setVisible(offered); }

void NewPasswordPage::focusPassword() { m_ui->newPasswordField->setFocus(); }

void NewPasswordPage::toggledNoPassword(bool noPassword)
{
    for (QLineEdit* field : {m_ui->newPasswordField, m_ui->newConfirmField, m_ui->newHintField}) {
        // Text is dropped on ticking and does not come back on unticking; the fields are then
        // enabled but empty.
        if (noPassword)
            field->clear();
        field->setEnabled(!noPassword);
    }
    if (noPassword) {
        // Clearing a field that is already empty sends no change signal, so an error about an
        // empty field has to be hidden directly.
        m_ui->newPasswordError->hide();
        m_ui->newConfirmError->hide();
    }
    m_ui->newNoPasswordWarning->setVisible(noPassword);
}

bool NewPasswordPage::takeNewPassword(std::optional<QString>& password, QString& hint)
{
    if (m_ui->newNoPasswordBox->isChecked()) {
        password.reset();
        hint.clear();
        return true;
    }
    const QString entered = m_ui->newPasswordField->text();
    const QString confirm = m_ui->newConfirmField->text();
    auto refuse = [](QLabel* error, const QString& text, QLineEdit* field) {
        error->setText(text);
        error->show();
        field->setFocus();
        return false;
    };
    // Two empty entries are equal, so the tests for emptiness come before the comparison. Until
    // all three tests pass, password and hint keep the values the caller gave them.
    if (entered.isEmpty())
        return refuse(m_ui->newPasswordError, tr("Password cannot be empty."), m_ui->newPasswordField);
    if (confirm.isEmpty())
        return refuse(m_ui->newConfirmError, tr("Password confirmation cannot be empty."), m_ui->newConfirmField);
    if (entered != confirm)
        return refuse(m_ui->newConfirmError,
                      tr("The password and confirmation do not match. Please enter these again."),
                      m_ui->newConfirmField);
    password = entered;
    hint = m_ui->newHintField->text();
    // The entries are emptied only on success; after a refusal the user can correct what was
    // typed. The hint field keeps its text until setUp.
    m_ui->newPasswordField->clear();
    m_ui->newConfirmField->clear();
    return true;
}
