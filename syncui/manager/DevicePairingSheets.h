#pragma once
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class AuthorizationCodeSheet;
class DeviceChooserSheet;
class DeviceContinuePanel;
class DeviceIpAddressSheet;
class DeviceTypeSheet;
} // namespace Ui

// The sheets of pairing a phone or tablet from the sync manager: the device type, the chooser of
// announced devices, the continue panel, the IP address sheet and the authorization code sheet.
// Each is window-modal to the manager and made from its form; buttons that decide something call
// the controller's hook, which ends the sheet or keeps it.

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
    ~DeviceTypeSheet() override;
    int chosenType() const { return m_type; }

private:
    std::unique_ptr<Ui::DeviceTypeSheet> m_ui;
    int m_type = -1;
};

// The announced devices (or the one found at an address) by name; OK asks `okClicked`.
class DeviceChooserSheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceChooserSheet(QWidget* parent);
    ~DeviceChooserSheet() override;
    void showDevices(const DeviceKindTexts& texts, const QStringList& names);
    int selectedRow() const;
    std::function<void()> okClicked;

private:
    std::unique_ptr<Ui::DeviceChooserSheet> m_ui;
};

// Asks the user to start the app's sync mode; Continue or a device's announcement ends it with 1.
class DeviceContinuePanel : public QDialog {
    Q_OBJECT
public:
    explicit DeviceContinuePanel(QWidget* parent);
    ~DeviceContinuePanel() override;
    void prepare(const DeviceKindTexts& texts);

private:
    std::unique_ptr<Ui::DeviceContinuePanel> m_ui;
};

// The address shown on the device; Continue (enabled while the field holds text) asks `okClicked`.
class DeviceIpAddressSheet : public QDialog {
    Q_OBJECT
public:
    explicit DeviceIpAddressSheet(QWidget* parent);
    ~DeviceIpAddressSheet() override;
    void prepare(const DeviceKindTexts& texts);
    QString address() const;
    void setBusy(bool busy);
    std::function<void()> okClicked;

private:
    std::unique_ptr<Ui::DeviceIpAddressSheet> m_ui;
};

// The authorization code the device shows (at most five characters, shown in capitals); Submit
// asks `submitClicked`.
class AuthorizationCodeSheet : public QDialog {
    Q_OBJECT
public:
    explicit AuthorizationCodeSheet(QWidget* parent);
    ~AuthorizationCodeSheet() override;
    void prepare(const DeviceKindTexts& texts, const QString& deviceName);
    QString code() const;
    std::function<void()> submitClicked;

private:
    std::unique_ptr<Ui::AuthorizationCodeSheet> m_ui;
};
