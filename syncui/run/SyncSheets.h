#pragma once
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class DeviceNotReadySheet;
class IpAddressSheet;
class SyncPasswordSheet;
} // namespace Ui

// The sheets a run shows over the synchronization window, each from its form. Each is
// window-modal and ends accepted for its first button.

// "Kestrin does not detect <device>": Try Again or Cancel.
class DeviceNotReadySheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceNotReadySheet(QWidget* parent);
    ~DeviceNotReadySheet() override;
    void setDeviceName(const QString& deviceName);

private:
    std::unique_ptr<Ui::DeviceNotReadySheet> m_ui;
};

// The same title with a field for the device's address: Continue (only with an address) or Cancel.
class IpAddressSheet : public QDialog {
    Q_OBJECT
public:
    explicit IpAddressSheet(QWidget* parent);
    ~IpAddressSheet() override;
    void setDeviceName(const QString& deviceName);
    QString address() const;

private:
    void continueEnterIPAddress();

    std::unique_ptr<Ui::IpAddressSheet> m_ui;
};

// A wallet's password at a location, or the password of a log-in a server refused: OK or Cancel;
// the wrong-password line only after a wrong one.
class SyncPasswordSheet : public QDialog {
    Q_OBJECT
public:
    explicit SyncPasswordSheet(QWidget* parent);
    ~SyncPasswordSheet() override;
    void prepare(const QString& location, bool lastPasswordWrong);
    // The server's address (without password) and the user name of the refused log-in.
    void prepareLogIn(const QString& site, const QString& userName, bool lastPasswordWrong);
    QString password() const;
    void clearPassword();

private:
    std::unique_ptr<Ui::SyncPasswordSheet> m_ui;
};

QString deviceNotDetectedTitle(const QString& deviceName);
