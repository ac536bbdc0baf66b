#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class SyncReportWindow;
struct GenerateReportResult;

namespace syncui {

// Shows the sync diagnostics report: starts it, shows progress while it is built, then the text,
// which Save writes to a ".txt" file. Runs modally; a controller serves one showing. Main thread.
class SyncReportController : public QObject {
    Q_OBJECT
public:
    explicit SyncReportController(QObject* parent = nullptr);
    ~SyncReportController() override;

    // Returns when the window has closed.
    void showSyncReportWindowWithOpenWallet(const QString& walletPath);

    const QString& report() const { return m_report; }
    // "Sync Report (<host>) <yyyyMMdd-HHmmss>.txt" for the local time now.
    static QString suggestedFileName();

private:
    void reportGenerated(const GenerateReportResult& result);
    void saveReport();

    QString m_report;
    QPointer<SyncReportWindow> m_window;
};

} // namespace syncui
