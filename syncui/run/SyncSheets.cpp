/*
 * Wires three small dialogs to their forms: a retry question, an address prompt and a password
 * prompt. A caller fills in the texts first, shows the sheet, and reads the typed value once it
 * ends accepted. The two device sheets share one title text, and the password sheet serves both
 * wallets and server log-ins by rewriting its labels.
 */
#include "syncui/run/SyncSheets.h"

#include "ui_DeviceNotReadySheet.h"
#include "ui_IpAddressSheet.h"
#include "ui_SyncPasswordSheet.h"

// A free function has no translation context of its own, so the text is looked up under QDialog.
// The name replaces %1, so "Phone" gives "Kestrin does not detect Phone".
QString deviceNotDetectedTitle(const QString& deviceName)
{
    return QDialog::tr("Kestrin does not detect %1").arg(deviceName);
}

DeviceNotReadySheet::DeviceNotReadySheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DeviceNotReadySheet>())
{
    m_ui->setupUi(this);
    connect(m_ui->tryAgainButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelRetryButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the form class is complete, because the unique_ptr member needs the full
// type to delete it. The header only declares that class.
DeviceNotReadySheet::~DeviceNotReadySheet() = default;

void DeviceNotReadySheet::setDeviceName(const QString& deviceName)
{
    const QString title = deviceNotDetectedTitle(deviceName);
    m_ui->notReadyTitle->setText(title);
    setWindowTitle(title);
}

IpAddressSheet::IpAddressSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::IpAddressSheet>())
{
    m_ui->setupUi(this);
    // Goes through the sheet's own check instead of straight to accept(), which would close it
    // whatever the field holds.
    connect(m_ui->continueButton, &QPushButton::clicked, this, &IpAddressSheet::continueEnterIPAddress);
    connect(m_ui->cancelIpAddressButton, &QPushButton::clicked, this, &QDialog::reject);
}

IpAddressSheet::~IpAddressSheet() = default;

void IpAddressSheet::setDeviceName(const QString& deviceName)
{
    const QString title = deviceNotDetectedTitle(deviceName);
    m_ui->ipAddressTitle->setText(title);
    setWindowTitle(title);
}

// Returned as typed, without trimming, so a lone space counts as an address.
QString IpAddressSheet::address() const { return m_ui->ipAddressField->text(); }

// An empty address is no answer: the sheet stays.
void IpAddressSheet::continueEnterIPAddress()
{
    if (!m_ui->ipAddressField->text().isEmpty())
        accept();
}

SyncPasswordSheet::SyncPasswordSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::SyncPasswordSheet>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

SyncPasswordSheet::~SyncPasswordSheet() = default;

// Sets the title and prompt again as well, since prepareLogIn() writes to the same widgets and its
// texts would otherwise remain.
void SyncPasswordSheet::prepare(const QString& location, bool lastPasswordWrong)
{
    setWindowTitle(tr("Wallet Password"));
    m_ui->passwordPrompt->setText(tr("Enter the password of the wallet at:"));
    m_ui->passwordLocation->setText(location);
    m_ui->wrongPasswordText->setVisible(lastPasswordWrong);
    // A sheet shown again must not offer the previous entry.
    m_ui->passwordField->clear();
}

void SyncPasswordSheet::prepareLogIn(const QString& site, const QString& userName, bool lastPasswordWrong)
{
    setWindowTitle(tr("Server Password"));
    m_ui->passwordPrompt->setText(tr("The server refused the log-in. Enter the password of %1 on:").arg(userName));
    m_ui->passwordLocation->setText(site);
    m_ui->wrongPasswordText->setVisible(lastPasswordWrong);
    m_ui->passwordField->clear();
}

QString SyncPasswordSheet::password() const { return m_ui->passwordField->text(); }

// Empties the field without touching the labels; password() returns an empty string afterwards, so
// read it first.
void SyncPasswordSheet::clearPassword() { m_ui->passwordField->clear(); }
