#include "syncui/run/SyncSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* addButtons(QDialog& sheet, QVBoxLayout& layout, const QString& firstName, const QString& firstTitle,
                        const QString& secondName)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* second = new QPushButton(QDialog::tr("Cancel"), &sheet);
    second->setObjectName(secondName);
    auto* first = new QPushButton(firstTitle, &sheet);
    first->setObjectName(firstName);
    first->setDefault(true);
    row->addWidget(second);
    row->addWidget(first);
    layout.addLayout(row);
    QObject::connect(second, &QPushButton::clicked, &sheet, &QDialog::reject);
    return first;
}

QLabel* addTitle(QDialog& sheet, QVBoxLayout& layout, const QString& name)
{
    auto* title = new QLabel(&sheet);
    title->setObjectName(name);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout.addWidget(title);
    return title;
}

void makeSheet(QDialog& sheet, const QString& name)
{
    sheet.setObjectName(name);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setMinimumWidth(380);
}

} // namespace

QString deviceNotDetectedTitle(const QString& deviceName)
{
    return QDialog::tr("Kestrin does not detect %1").arg(deviceName);
}

DeviceNotReadySheet::DeviceNotReadySheet(QWidget* parent) : QDialog(parent)
{
    makeSheet(*this, "deviceNotReadySheet");
    auto* layout = new QVBoxLayout(this);
    m_title = addTitle(*this, *layout, "notReadyTitle");
    auto* text =
        new QLabel(tr("Make sure the device is switched on, unlocked and on the same network, then try again."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    QPushButton* tryAgain = addButtons(*this, *layout, "tryAgainButton", tr("Try Again"), "cancelRetryButton");
    connect(tryAgain, &QPushButton::clicked, this, &QDialog::accept);
}

void DeviceNotReadySheet::setDeviceName(const QString& deviceName)
{
    const QString title = deviceNotDetectedTitle(deviceName);
    m_title->setText(title);
    setWindowTitle(title);
}

IpAddressSheet::IpAddressSheet(QWidget* parent) : QDialog(parent)
{
    makeSheet(*this, "ipAddressSheet");
    auto* layout = new QVBoxLayout(this);
    m_title = addTitle(*this, *layout, "ipAddressTitle");
    auto* text = new QLabel(tr("Enter the device's IP address to connect to it directly:"), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_field = new QLineEdit(this);
    m_field->setObjectName("ipAddressField");
    layout->addWidget(m_field);
    QPushButton* next = addButtons(*this, *layout, "continueButton", tr("Continue"), "cancelIpAddressButton");
    connect(next, &QPushButton::clicked, this, &IpAddressSheet::continueEnterIPAddress);
}

void IpAddressSheet::setDeviceName(const QString& deviceName)
{
    const QString title = deviceNotDetectedTitle(deviceName);
    m_title->setText(title);
    setWindowTitle(title);
}

QString IpAddressSheet::address() const { return m_field->text(); }

// An empty address is no answer: the sheet stays.
void IpAddressSheet::continueEnterIPAddress()
{
    if (!m_field->text().isEmpty())
        accept();
}

SyncPasswordSheet::SyncPasswordSheet(QWidget* parent) : QDialog(parent)
{
    makeSheet(*this, "syncPasswordSheet");
    setWindowTitle(tr("Wallet Password"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Enter the password of the wallet at:"), this);
    layout->addWidget(text);
    m_location = addTitle(*this, *layout, "passwordLocation");
    m_location->setWordWrap(true);
    m_wrongPassword = new QLabel(tr("The password you entered is not correct."), this);
    m_wrongPassword->setObjectName("wrongPasswordText");
    m_wrongPassword->setStyleSheet("color: #b00000");
    layout->addWidget(m_wrongPassword);
    m_field = new QLineEdit(this);
    m_field->setObjectName("passwordField");
    m_field->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_field);
    QPushButton* ok = addButtons(*this, *layout, "okButton", tr("OK"), "cancelButton");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void SyncPasswordSheet::prepare(const QString& location, bool lastPasswordWrong)
{
    m_location->setText(location);
    m_wrongPassword->setVisible(lastPasswordWrong);
    m_field->clear();
}

QString SyncPasswordSheet::password() const { return m_field->text(); }

void SyncPasswordSheet::clearPassword() { m_field->clear(); }
