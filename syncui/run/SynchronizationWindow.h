#pragma once
#include "syncui/run/SyncLinksModel.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class Synchronization;
}
class DeviceNotReadySheet;
class IpAddressSheet;
class SyncPasswordSheet;

// The "Synchronization" window: the list page to confirm the links and the progress page, with the
// sheets of a run. The controller decides; the window only shows.
class SynchronizationWindow : public QDialog {
    Q_OBJECT
public:
    explicit SynchronizationWindow(QWidget* parent = nullptr);
    ~SynchronizationWindow() override;

    SyncLinksModel& model() { return m_model; }
    void showList();
    void showProgress();
    bool isShowingProgress() const;
    void setProgress(int percent);
    int progress() const;
    void stopBusyIndicator();

    DeviceNotReadySheet& notReadySheet();
    IpAddressSheet& ipAddressSheet();
    SyncPasswordSheet& passwordSheet();

    // Asked before the window closes through Cancel, Escape or the close button (QDialog routes
    // the close button through reject()).
    std::function<bool()> shouldClose;
    // The first time the window is on screen.
    std::function<void()> firstShown;

    void reject() override;

signals:
    void syncClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::Synchronization> m_ui;
    SyncLinksModel m_model;
    bool m_shown = false;
    DeviceNotReadySheet* m_notReady = nullptr;
    IpAddressSheet* m_ipAddress = nullptr;
    SyncPasswordSheet* m_password = nullptr;
};
