#pragma once
#include <QDialog>

#include <functional>
#include <memory>

class AddLocationPage;
class CloudServicesPage;
class SyncLocationsPage;

namespace Ui {
class SyncManager;
}

// The "SyncManager" window: its title, its pages (one form each), the buttons below them, and its
// background, which is the blue pattern while the palette is light and the standard window colour
// while it is dark. The controller decides.
class SyncManagerWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncManagerWindow(QWidget* parent = nullptr);
    ~SyncManagerWindow() override;

    // The pages by their numbers: the locations, the kinds of location to add, the cloud services.
    enum Page { kLocationsPage = 0, kAddLocationPage = 1, kCloudServicesPage = 2 };
    void showPage(Page page);

    Ui::SyncManager& ui() { return *m_ui; }
    SyncLocationsPage* const locations;
    AddLocationPage* const addLocation;
    CloudServicesPage* const cloudServices;
    // Whether the blue pattern is painted (the palette is light).
    bool paintsPattern() const;

    // Close, Escape and the window's close button all end the window through this.
    std::function<void()> closeRequested;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::SyncManager> m_ui;
};
