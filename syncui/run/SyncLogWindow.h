#pragma once
#include <QDialog>

class QTextBrowser;

// The sync log shown as its HTML, links not followed. A file that is not UTF-8 shows nothing.
class SyncLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit SyncLogWindow(QWidget* parent = nullptr);
    void loadLog(const QString& path);
    QTextBrowser& view() { return *m_view; }

private:
    QTextBrowser* m_view;
};
