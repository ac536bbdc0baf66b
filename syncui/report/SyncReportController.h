#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class SyncReportWindow;
struct GenerateReportResult;
struct SyncLocationKinds;

namespace syncui {

// Shows the sync diagnostics report: starts it, shows progress while it is built, then the text,
// which Save writes to a ".txt" file. Runs modally; a controller serves one showing. Main thread.
class SyncReportController : public QObject {
    Q_OBJECT
public:
    // The report asks the cloud accounts through the locations' cache makers and Dropbox access.
    explicit SyncReportController(const SyncLocationKinds& locations, QObject* parent = nullptr);
    ~SyncReportController() override;

    // Returns when the window has closed.
    // The recent wallets are listed in the report, newest first.
    void showSyncReportWindowWithOpenWallet(const QString& walletPath, const QList<QUrl>& recentWallets);

    const QString& report() const { return m_report; }
    // "Sync Report (<host>) <yyyyMMdd-HHmmss>.txt" for the local time now.
    static QString suggestedFileName();

private:
    void reportGenerated(const GenerateReportResult& result);
    void saveReport();

    const SyncLocationKinds& m_locations;
    QString m_report;
    QPointer<SyncReportWindow> m_window;
};

} // namespace syncui
