#pragma once
#include <QDialog>

#include <memory>

namespace Ui {
class SyncReportController;
}

// The "SyncReportController" window: the report's text, a busy indicator, Save and Close. While
// the report is being built it cannot be closed (no close button, Close disabled, Escape and the
// window manager's close ignored). The controller decides.
class SyncReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncReportWindow(QWidget* parent = nullptr);
    ~SyncReportWindow() override;

    Ui::SyncReportController& ui() { return *m_ui; }
    // Busy: the indicator runs, the buttons are disabled and the window stays open.
    void showGenerating();
    // The report on screen; Save only for a text that is not empty.
    void showReport(const QString& report);
    bool isGenerating() const { return m_generating; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::SyncReportController> m_ui;
    bool m_generating = false;
};
