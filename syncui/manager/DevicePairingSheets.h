#pragma once
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The sheets of pairing a phone or tablet from the sync manager: the device type, the chooser of
// announced devices, the continue panel, the IP address sheet and the authorization code sheet.
// Each is window-modal to the manager; buttons that decide something call the controller's hook,
// which ends the sheet or keeps it.

// The texts and pictures of a kind of device (0 iPhone or iPad, 1 Android).
struct DeviceKindTexts {
    QString chooserTitle;
    QString sheetIcon;
    QString rowIcon;
    // "iPhone or iPad" / "Android" in the continue panel, "Apple" / "Android" in the others.
    QString deviceWord;
    QString makerWord;
    static DeviceKindTexts forType(int addingDeviceType);
};

// iOS or Android: ends with 1 and the chosen type, or 0 (Cancel).
class DeviceTypeSheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceTypeSheet(QWidget* parent);
    int chosenType() const { return m_type; }

private:
    int m_type = -1;
};

// The announced devices (or the one found at an address) by name; OK asks `okClicked`.
class DeviceChooserSheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceChooserSheet(QWidget* parent);
    void showDevices(const DeviceKindTexts& texts, const QStringList& names);
    int selectedRow() const;
    std::function<void()> okClicked;

private:
    QLabel* m_title;
    QLabel* m_icon;
    QListWidget* m_devices;
};

// Asks the user to start the app's sync mode; Continue or a device's announcement ends it with 1.
class DeviceContinuePanel : public QDialog {
    Q_OBJECT
public:
    explicit DeviceContinuePanel(QWidget* parent);
    void prepare(const DeviceKindTexts& texts);

private:
    QLabel* m_icon;
    QLabel* m_text;
};

// The address shown on the device; Continue (enabled while the field holds text) asks `okClicked`.
class DeviceIpAddressSheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceIpAddressSheet(QWidget* parent);
    void prepare(const DeviceKindTexts& texts);
    QString address() const;
    void setBusy(bool busy);
    std::function<void()> okClicked;

private:
    QLabel* m_icon;
    QLabel* m_text;
    QLineEdit* m_address;
    QPushButton* m_continue;
    QProgressBar* m_progress;
};

// The authorization code the device shows (at most five characters, shown in capitals); Submit
// asks `submitClicked`.
class AuthorizationCodeSheet : public QDialog {
    Q_OBJECT
public:
    explicit AuthorizationCodeSheet(QWidget* parent);
    void prepare(const DeviceKindTexts& texts, const QString& deviceName);
    QString code() const;
    std::function<void()> submitClicked;

private:
    QLabel* m_icon;
    QLabel* m_message;
    QLineEdit* m_code;
};
