/*
 * Assembles the sync report in order: local sections first, then the cloud wallets, then the sync
 * log. The cloud sections ask their accounts asynchronously and use the report as their join,
 * whose count of awaited answers decides when the rest is written. When it reaches zero, leave
 * adds the sections' texts and the log, and finish passes the result to the completion. With no
 * account to list, generate does this last part itself.
 */
#include "syncui/report/SyncReport.h"

#include "sync/locations/SyncLocationKinds.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/report/CloudDriveReportSection.h"
#include "syncui/report/DropboxReportSection.h"
#include "syncui/report/SyncLogText.h"
#include "syncui/report/SyncReportSections.h"
#include "syncui/report/iCloudReportSection.h"

std::shared_ptr<SyncReport> SyncReport::create(const SyncLocationKinds& locations)
{
    return std::shared_ptr<SyncReport>(new SyncReport(locations));
}

SyncReport::SyncReport(const SyncLocationKinds& locations) : m_targetClasses(locations.targetClasses)
{
    // The order here is the order of the sections' texts in the report.
    m_sections.push_back(std::make_unique<DropboxReportSection>(dropboxAccessOrNone(locations.dropboxAccess)));
    m_sections.push_back(std::make_unique<iCloudReportSection>());
    m_sections.push_back(std::make_unique<CloudDriveReportSection>(locations.cloudDriveCaches));
}

void SyncReport::generate(const QString& openWalletPath, const QList<QUrl>& recentWallets, Completion completion)
{
    m_completion = std::move(completion);
    m_report = syncreport::headerSection() + syncreport::openWalletSection(openWalletPath) +
               syncreport::recentWalletsSection(recentWallets) + syncreport::syncOptionsSection();

    // The set-up lives only until generate returns, so a section must take what its later answers
    // need while it starts.
    SyncSetup setup(m_targetClasses);
    setup.load();
    const QStringList syncedPaths = syncreport::syncedWalletPaths(setup);
    m_report += syncreport::syncedWalletsSection(syncedPaths, openWalletPath);
    m_report += syncreport::syncLocationsSection(setup, syncedPaths);

    m_report += QStringLiteral("\nCloud Wallets:");
    // Held while the queries start, so that no early answer finishes the report.
    enter();
    bool haveAccountToList = false;
    for (const std::unique_ptr<CloudReportSection>& section : m_sections)
        haveAccountToList = section->start(setup, shared_from_this(), m_report) || haveAccountToList;
    if (!haveAccountToList) {
        // Drops the hold taken above and bypasses leave, so no section text is added; the
        // completion runs before generate returns.
        m_pending = 0;
        m_report += '\n';
        m_report += syncreport::syncLogSection(SyncMain::currentLogPath());
        return finish();
    }
    // Releases the hold: if the answers have all come already, the report is finished here.
    leave();
}

void SyncReport::leave()
{
    if (--m_pending > 0)
        return;
    for (const std::unique_ptr<CloudReportSection>& section : m_sections)
        m_report += section->text();
    m_report += syncreport::syncLogSection(SyncMain::currentLogPath());
    finish();
}

void SyncReport::finish()
{
    GenerateReportResult result;
    result.report = m_report;
    bool failed = false;
    for (const std::unique_ptr<CloudReportSection>& section : m_sections)
        failed = section->markFailure(result) || failed;
    if (failed) {
        result.outcome = GenerateReportResult::Outcome::Failure;
        result.errorMessage = m_errorMessage;
    }
    // The completion may drop the last outside holder of this report.
    const std::shared_ptr<SyncReport> keep = shared_from_this();
    // Moved out and cleared before the call, so the report no longer holds the callback or what it
    // captured.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(result);
}
