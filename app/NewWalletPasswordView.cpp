/*
 * Collects the password, its confirmation and a hint for a new wallet, or the choice to have no
 * password. initialize() resets the form for another use; validate() then decides whether the
 * input is acceptable and shows the reason if not, and the getters read the widgets directly. The
 * no-password box governs the rest: while it is ticked, the three text fields are disabled and
 * empty, and validate() accepts the form.
 */
#include "app/NewWalletPasswordView.h"

#include "app/PasswordBioAuthController.h"
#include "appkit/Alert.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QLineEdit* makeField(const char* name, bool secret)
{
    // Made without a parent; the form layout's addRow() places it in the view, which then owns it.
    auto* field = new QLineEdit;
    field->setObjectName(name);
    if (secret)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* makeErrorLine(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet("color: #c0392b;");
    label->hide();
    return label;
}

} // namespace

NewWalletPasswordView::NewWalletPasswordView(QWidget* parent) : QWidget(parent)
{
    setObjectName("newWalletPasswordView");
    m_newPasswordField = makeField("newPasswordField", true);
    m_confirmPasswordField = makeField("confirmPasswordField", true);
    m_passwordHintField = makeField("passwordHintField", false);
    m_passwordErrorTextField = makeErrorLine("passwordErrorTextField", QString());
    // This line has a fixed text, unlike the password line, whose message is set each time it is
    // shown.
    m_passwordConfirmErrorTextField =
        makeErrorLine("passwordConfirmErrorTextField", tr("Password confirmation cannot be empty."));
    m_noPasswordButton = new QCheckBox(tr("Do not use a password for this wallet"));
    m_noPasswordButton->setObjectName("noPasswordButton");
    // Shown only where biometry is available (never on Linux's own policy).
    m_touchIDButton = new QCheckBox(tr("Use Touch ID"));
    m_touchIDButton->setObjectName("touchIDButton");
    m_touchIDButton->hide();

    auto* form = new QFormLayout(this);
    form->addRow(tr("Password:"), m_newPasswordField);
    form->addRow(QString(), m_passwordErrorTextField);
    form->addRow(tr("Confirm:"), m_confirmPasswordField);
    form->addRow(QString(), m_passwordConfirmErrorTextField);
    form->addRow(tr("Hint:"), m_passwordHintField);
    form->addRow(QString(), m_noPasswordButton);
    form->addRow(QString(), m_touchIDButton);
    // clicked is sent only for the user's action, not for setChecked(). With toggled, resetting
    // the box in code would run the handler again.
    connect(m_noPasswordButton, &QCheckBox::clicked, this, &NewWalletPasswordView::pressedNoPassword);
}

void NewWalletPasswordView::initialize()
{
    m_noPasswordButton->setChecked(false);
    setEnabledForPasswordFields(true);
    clearPasswordFields();
    showPasswordError(false);
    showPasswordConfirmError(false);
    m_touchIDButton->setChecked(false);
    // Availability is asked for at each reset, not once at construction.
    m_touchIDButton->setVisible(PasswordBioAuthController().isBioAuthAvailable());
}

// Uses isHidden() rather than isVisible(), which would also be false while the view itself is not
// on screen.
bool NewWalletPasswordView::useTouchID() const { return !m_touchIDButton->isHidden() && m_touchIDButton->isChecked(); }

// Stops at the first problem, shows it and moves the focus to the field concerned. "abc" with an
// empty confirmation reports the confirmation; "abc" with "abd" reports a mismatch on the password
// line. The comparison is exact, so case and spaces count.
bool NewWalletPasswordView::validate()
{
    // Clears messages of an earlier attempt, so at most one is showing on return.
    showPasswordError(false);
    showPasswordConfirmError(false);
    if (noPassword())
        return true;
    const QString password = m_newPasswordField->text();
    const QString confirmation = m_confirmPasswordField->text();
    if (password.isEmpty()) {
        showPasswordError(true, tr("Password cannot be empty."));
        m_newPasswordField->setFocus();
        return false;
    }
    if (confirmation.isEmpty()) {
        showPasswordConfirmError(true);
        m_confirmPasswordField->setFocus();
        return false;
    }
    if (password != confirmation) {
        showPasswordError(true, tr("Password and confirmation don't match."));
        m_newPasswordField->setFocus();
        return false;
    }
    return true;
}

void NewWalletPasswordView::pressedNoPassword()
{
    // The box has already changed state when the click arrives, so unticked here means the user
    // wants a password again.
    if (!m_noPasswordButton->isChecked()) {
        setEnabledForPasswordFields(true);
        return;
    }
    const bool sure = Alert::showYesNoAlertWithTitle(
        tr("Are you sure you want to turn off the password for this wallet?"),
        tr("Turning off the password requirement for this wallet means that anyone may look at the information it "
           "contains. This is unsafe and not recommended."));
    if (!sure) {
        // On refusal the fields were never disabled or cleared, so what was typed is still there.
        m_noPasswordButton->setChecked(false);
        return;
    }
    setEnabledForPasswordFields(false);
    // Leaves password() and hint() empty for a wallet without a password, even if something was
    // typed before.
    clearPasswordFields();
}

bool NewWalletPasswordView::noPassword() const { return m_noPasswordButton->isChecked(); }

QString NewWalletPasswordView::password() const { return m_newPasswordField->text(); }

QString NewWalletPasswordView::hint() const { return m_passwordHintField->text(); }

void NewWalletPasswordView::showPasswordError(bool show, const QString& message)
{
    // An empty message leaves the label's old text in place.
    if (show && !message.isEmpty())
        m_passwordErrorTextField->setText(message);
    m_passwordErrorTextField->setVisible(show);
}

void NewWalletPasswordView::showPasswordConfirmError(bool show) { m_passwordConfirmErrorTextField->setVisible(show); }

void NewWalletPasswordView::setEnabledForPasswordFields(bool enabled)
{
    m_newPasswordField->setEnabled(enabled);
    m_confirmPasswordField->setEnabled(enabled);
    m_passwordHintField->setEnabled(enabled);
}

void NewWalletPasswordView::clearPasswordFields()
{
    m_newPasswordField->clear();
    m_confirmPasswordField->clear();
    m_passwordHintField->clear();
}
