/*
 * Shows the lock settings of a WalletSecurityProxy and takes them back: load fills the controls,
 * store checks and copies them, and the buttons only send signals. The constructor wires the three
 * number fields alike, each with its error label and the checkbox of its lock; retry count and
 * lock duration share one checkbox. Numbers are checked only for a ticked lock.
 */
#include "app/security/LockOptionsPage.h"

#include "app/WalletSecurityProxy.h"
#include "app/security/SecurityPageKit.h"
#include "ui_LockOptionsPage.h"

namespace {

// The field's minutes or count when it lies within 1 to 999.
bool inLimits(const QLineEdit* field, uint32_t& value)
{
    bool ok = false;
    // Text that is no whole number, an empty field included, leaves ok false. The range is checked
    // on 64 bits before the cast, since a large entry could wrap into it: 4294967297 would become
    // 1 as a uint32_t. value is written only on success.
    const qlonglong number = field->text().toLongLong(&ok);
    if (!ok || number < WalletSecurityProxy::inactiveLockDurationMin ||
        number > WalletSecurityProxy::inactiveLockDurationMax)
        return false;
    value = uint32_t(number);
    return true;
}

// Returns false in every case, so store can show the error and give up in one statement.
bool refuse(QLabel* error, QLineEdit* field)
{
    error->show();
    field->setFocus();
    return false;
}

} // namespace

LockOptionsPage::LockOptionsPage(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::LockOptionsPage>())
{
    m_ui->setupUi(this);
    styleSecurityPage(*this);
    for (auto [field, error, box] :
         {std::tuple{m_ui->inactivityField, m_ui->inactivityError, m_ui->inactivityBox},
          std::tuple{m_ui->retryCountField, m_ui->retryCountError, m_ui->failedPasswordBox},
          std::tuple{m_ui->lockDurationField, m_ui->lockDurationError, m_ui->failedPasswordBox}}) {
        hideErrorOnInput(field, error);
        // Minutes or attempts typed for a lock are meant for a lock that is on: a new wallet's
        // inactivity lock starts ticked, and a click meant to turn it on turns it off. Without
        // this, OK would drop what was typed without a word.
        connect(field, &QLineEdit::textEdited, box, [box = box](const QString& text) {
            // textEdited is sent for typing and not for setText, so load can put a number beside
            // an unticked lock without ticking it. Emptying the field leaves the box as it was.
            if (!text.isEmpty())
                box->setChecked(true);
        });
        // A ticked lock does not let its field be left empty.
        connect(field, &QLineEdit::editingFinished, this, [field = field, error = error, box = box] {
            // Only emptiness is caught here; an entry such as 0 or 1000 waits for store.
            if (box->isChecked() && field->text().isEmpty())
                refuse(error, field);
        });
    }
    connect(m_ui->lockOptionsOKButton, &QPushButton::clicked, this, &LockOptionsPage::okPressed);
    connect(m_ui->lockOptionsCancelButton, &QPushButton::clicked, this, &LockOptionsPage::cancelPressed);
    connect(m_ui->lockOptionsDefaultsButton, &QPushButton::clicked, this, &LockOptionsPage::defaultsPressed);
}

LockOptionsPage::~LockOptionsPage() = default;

void LockOptionsPage::load(const WalletSecurityProxy& proxy)
{
    m_ui->inactivityBox->setChecked(proxy.timeoutEnabled);
    m_ui->inactivityField->setText(QString::number(proxy.inactiveTimeOut));
    m_ui->closeKestrinBox->setChecked(proxy.closeKestrinAfterTimeout);
    m_ui->failedPasswordBox->setChecked(proxy.lockWallet);
    m_ui->retryCountField->setText(QString::number(proxy.retryCount));
    m_ui->lockDurationField->setText(QString::number(proxy.lockDuration));
    // An error from a refused store would otherwise stay beside the newly loaded values.
    hideErrors();
}

void LockOptionsPage::hideErrors()
{
    for (QLabel* error : {m_ui->inactivityError, m_ui->retryCountError, m_ui->lockDurationError})
        error->hide();
}

bool LockOptionsPage::store(WalletSecurityProxy& proxy)
{
    // The work is done on a local copy, so a refusal leaves proxy untouched even when an earlier
    // field was fine: 10 minutes with a retry count of 0 changes nothing. An unticked lock keeps
    // the numbers it had, as its fields are not read.
    WalletSecurityProxy edited = proxy;
    edited.timeoutEnabled = m_ui->inactivityBox->isChecked();
    edited.closeKestrinAfterTimeout = m_ui->closeKestrinBox->isChecked();
    edited.lockWallet = m_ui->failedPasswordBox->isChecked();
    if (edited.timeoutEnabled && !inLimits(m_ui->inactivityField, edited.inactiveTimeOut))
        return refuse(m_ui->inactivityError, m_ui->inactivityField);
    if (edited.lockWallet) {
        if (!inLimits(m_ui->retryCountField, edited.retryCount))
            return refuse(m_ui->retryCountError, m_ui->retryCountField);
        if (!inLimits(m_ui->lockDurationField, edited.lockDuration))
            return refuse(m_ui->lockDurationError, m_ui->lockDurationField);
    }
    proxy = edited;
    return true;
}
