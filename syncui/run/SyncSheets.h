#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// The sheets a run shows over the synchronization window. Each is window-modal and ends accepted
// for its first button.

// "Kestrin does not detect <device>": Try Again or Cancel.
class DeviceNotReadySheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceNotReadySheet(QWidget* parent);
    void setDeviceName(const QString& deviceName);

private:
    QLabel* m_title;
};

// The same title with a field for the device's address: Continue (only with an address) or Cancel.
class IpAddressSheet : public QDialog {
    Q_OBJECT
public:
    explicit IpAddressSheet(QWidget* parent);
    void setDeviceName(const QString& deviceName);
    QString address() const;

private:
    void continueEnterIPAddress();

    QLabel* m_title;
    QLineEdit* m_field;
};

// A location's password: OK or Cancel; the wrong-password line only after a wrong one.
class SyncPasswordSheet : public QDialog {
    Q_OBJECT
public:
    explicit SyncPasswordSheet(QWidget* parent);
    void prepare(const QString& location, bool lastPasswordWrong);
    QString password() const;
    void clearPassword();

private:
    QLabel* m_location;
    QLabel* m_wrongPassword;
    QLineEdit* m_field;
};

QString deviceNotDetectedTitle(const QString& deviceName);
