#pragma once
#include "sync/locations/TargetClassTable.h"
#include "syncui/report/CloudReportSection.h"
#include "syncui/report/SyncReportResult.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class SyncSetup;
struct SyncLocationKinds;

// Gathers, as one plain text for support, the program and system versions, the open and recent
// wallets, the sync options, the synced wallets, every location with its links, the cloud accounts
// with their cloud wallets and the last sync log. The cloud accounts are asked over the network
// all at once; the report is finished when the last answer has arrived. Main thread only; held
// through std::shared_ptr, and kept alive by its queries while they run.
class SyncReport final : public std::enable_shared_from_this<SyncReport>, public CloudReportJoin {
public:
    using Completion = std::function<void(const GenerateReportResult&)>;

    // The saved set-up is read with the locations' table of target classes; the cloud drives'
    // accounts are asked through caches of the locations' makers, the Dropbox accounts through the
    // locations' Dropbox access.
    static std::shared_ptr<SyncReport> create(const SyncLocationKinds& locations);

    // Builds the report for the open wallet; the completion is called once, on this thread.
    void generate(const QString& openWalletPath, const QList<QUrl>& recentWallets, Completion completion);

private:
    explicit SyncReport(const SyncLocationKinds& locations);

    // The queries' join: the report is finished when the last one has left.
    void enter() override { ++m_pending; }
    void leave() override;
    void failed(const QString& text) override { m_errorMessage = text; }
    void finish();

    Sync::TargetClassTable m_targetClasses;
    // Dropbox, iCloud Drive and the cloud drives, in the report's order.
    std::vector<std::unique_ptr<CloudReportSection>> m_sections;
    QString m_report;
    Completion m_completion;
    int m_pending = 0;
    QString m_errorMessage;
};
