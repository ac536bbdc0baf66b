#pragma once
#include <QDialog>

#include <memory>

class QTextBrowser;

namespace Ui {
class SyncLogWindow;
}

// The sync log shown as its HTML, links not followed. A file that is not UTF-8 shows nothing.
class SyncLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncLogWindow(QWidget* parent = nullptr);
    ~SyncLogWindow() override;
    void loadLog(const QString& path);
    // A line above the log (where it is kept, when not in its place); empty hides it.
    void setNote(const QString& note);
    QTextBrowser& view();

private:
    std::unique_ptr<Ui::SyncLogWindow> m_ui;
};
