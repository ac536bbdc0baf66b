#pragma once
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class SyncManager;
}

// The "SyncManager" window: its controls, and its background, which is the blue pattern while the
// palette is light and the standard window colour while it is dark. The controller decides.
class SyncManagerWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncManagerWindow(QWidget* parent = nullptr);
    ~SyncManagerWindow() override;

    Ui::SyncManager& ui() { return *m_ui; }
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
