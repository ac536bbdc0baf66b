#include "syncui/report/SyncReport.h"

#include "sync/CloudTarget.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "sync/run/SyncMain.h"
#include "synclocations/clouddrive/app/CloudDrives.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/report/DropboxAccountQuery.h"
#include "syncui/report/DropboxReportAccounts.h"
#include "syncui/report/SyncLogText.h"
#include "syncui/report/SyncReportSections.h"

#include <QFileInfo>

std::shared_ptr<SyncReport> SyncReport::create(const SyncLocationKinds& locations)
{
    return std::shared_ptr<SyncReport>(new SyncReport(locations));
}

SyncReport::SyncReport(const SyncLocationKinds& locations)
    : m_cloudDriveCaches(locations.cloudDriveCaches), m_targetClasses(locations.targetClasses),
      m_dropboxAccess(dropboxAccessOrNone(locations.dropboxAccess))
{}

void SyncReport::generate(const QString& openWalletPath, const QList<QUrl>& recentWallets, Completion completion)
{
    m_completion = std::move(completion);
    m_report = syncreport::headerSection() + syncreport::openWalletSection(openWalletPath) +
               syncreport::recentWalletsSection(recentWallets) + syncreport::syncOptionsSection();

    SyncSetup setup(m_targetClasses);
    setup.load();
    const QStringList syncedPaths = syncreport::syncedWalletPaths(setup);
    m_report += syncreport::syncedWalletsSection(syncedPaths, openWalletPath);
    m_report += syncreport::syncLocationsSection(setup, syncedPaths);

    m_report += QStringLiteral("\nCloud Wallets:");
    // Held while the queries start, so that no early answer finishes the report.
    enter();
    startDropboxQueries(setup);
    startiCloudQuery(setup);
    startOtherCloudQueries(setup);
    if (!m_haveDropboxAccountToList && !m_haveiCloudAccountToList && !m_haveOtherCloudAccountToList) {
        m_pending = 0;
        m_report += '\n';
        m_report += syncreport::syncLogSection(SyncMain::currentLogPath());
        return finish();
    }
    leave();
}

void SyncReport::startDropboxQueries(SyncSetup& setup)
{
    const std::vector<std::shared_ptr<Target>> targets =
        setup.targetQuickList().getTargetsOfKind(Sync::kLocationDropbox);
    if (targets.empty()) {
        m_report += QStringLiteral("\n  No Dropbox Locations");
        return;
    }
    m_haveDropboxAccountToList = true;
    for (const std::shared_ptr<Target>& target : targets) {
        const std::optional<syncreport::DropboxReportAccount> account = syncreport::dropboxReportAccount(*target);
        if (!account)
            continue;
        const std::shared_ptr<syncreport::DropboxAccountQuery> query =
            syncreport::DropboxAccountQuery::make(m_dropboxAccess, *account);
        const QString id = account->accountId;
        const QString name = account->name.isEmpty() ? QStringLiteral("unknown account name") : account->name;
        const QString kind = query->authorizationKind();
        enter();
        enter();
        query->start(
            [self = shared_from_this(), id, name, kind](const QString& email) {
                self->m_dropboxInfo[id] = {email, name, kind};
                self->leave();
            },
            [self = shared_from_this(), id](const QStringList& wallets, const std::optional<QString>& error) {
                if (error) {
                    self->m_dropboxError[id] = *error;
                    self->m_errorMessage = *error;
                    self->m_hasDropboxError = true;
                } else {
                    self->m_dropboxWallets[id] = wallets;
                }
                self->leave();
            });
    }
}

void SyncReport::startiCloudQuery(SyncSetup& setup)
{
    // The first iCloud location of the set-up, as stored.
    std::shared_ptr<iCloudTarget> target;
    for (const std::shared_ptr<TargetLinks>& links : setup.targetLinksArray())
        if (!target)
            target = std::dynamic_pointer_cast<iCloudTarget>(links->target);
    if (!target)
        return;
    m_haveiCloudAccountToList = true;
    // The listing says nothing of a folder it cannot read: that is asked here.
    const std::shared_ptr<iCloudClient> client = target->client();
    const QString documents = client && client->isiCloudAccessible() ? client->iCloudDocumentsUrl() : QString();
    const QFileInfo folder(documents);
    if (documents.isEmpty() || (folder.exists() && !(folder.isDir() && folder.isReadable() && folder.isExecutable()))) {
        m_hasiCloudError = true;
        m_errorMessage = QStringLiteral("Error getting iCloud information.");
        return;
    }
    enter();
    // The client is held until its answer: a client that ends drops its listing unanswered.
    client->getListOfWalletsWithCompletion(
        [self = shared_from_this(), client](const QStringList& wallets, const std::optional<ErrorObject>& error) {
            if (error) {
                self->m_hasiCloudError = true;
                self->m_errorMessage = error->localizedDescription();
            } else {
                self->m_iCloudWallets = wallets;
            }
            self->leave();
        });
}

void SyncReport::startOtherCloudQueries(SyncSetup& setup)
{
    // The cloud drives are the cloud targets the service caches serve (Dropbox and iCloud Drive
    // have their own sections).
    for (const std::shared_ptr<Target>& target : setup.targetQuickList().getCloudTargets()) {
        const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(target);
        const CloudDrive* drive = cloudDriveOfKind(target->kind());
        if (!cloudTarget || !drive)
            continue;
        const std::shared_ptr<CloudServiceCache> cache = drive->makeCache(m_cloudDriveCaches, cloudTarget);
        m_haveOtherCloudAccountToList = true;
        const QString service = target->serviceName();
        CloudInfo entry{cloudTarget->email(), target->name(), target->location(), {}};
        enter();
        cache->getCloudWalletList(
            cloudTarget, [self = shared_from_this(), service, entry](uint32_t result, const CloudServiceCache::Error&,
                                                                     const QStringList& wallets) mutable {
                if (result == 0)
                    entry.wallets = wallets;
                self->m_cloudInfo[service].append(entry);
                self->leave();
            });
    }
}

void SyncReport::leave()
{
    if (--m_pending > 0)
        return;
    appendCloudSections();
    m_report += syncreport::syncLogSection(SyncMain::currentLogPath());
    finish();
}

void SyncReport::appendCloudSections()
{
    if (m_haveDropboxAccountToList) {
        m_report += QStringLiteral("\n    Dropbox:\n");
        for (auto info = m_dropboxInfo.cbegin(); info != m_dropboxInfo.cend(); ++info) {
            m_report += QStringLiteral("      ") + info->displayName + QStringLiteral(" (Email: ") + info->email +
                        QStringLiteral(", Auth: ") + info->authorizationKind + QStringLiteral(")\n");
            if (m_dropboxError.contains(info.key())) {
                m_report += QStringLiteral("        Error getting Dropbox information. ") + m_dropboxError[info.key()];
                continue;
            }
            for (const QString& wallet : m_dropboxWallets.value(info.key()))
                m_report += QStringLiteral("        ") + wallet + '\n';
        }
    }
    if (m_haveiCloudAccountToList) {
        m_report += QStringLiteral("\n    iCloud:\n");
        if (m_hasiCloudError)
            m_report += QStringLiteral("      Error getting iCloud information.");
        else
            for (const QString& wallet : m_iCloudWallets)
                m_report += QStringLiteral("      ") + wallet + '\n';
    }
    if (m_haveOtherCloudAccountToList) {
        for (auto service = m_cloudInfo.cbegin(); service != m_cloudInfo.cend(); ++service) {
            m_report += QStringLiteral("\n    ") + service.key() + QStringLiteral(":\n");
            for (const CloudInfo& entry : *service) {
                m_report += QStringLiteral("      ") + entry.name + QStringLiteral(" (Email: ") + entry.email +
                            QStringLiteral(")\n");
                for (const QString& wallet : entry.wallets)
                    m_report += QStringLiteral("        ") + wallet + '\n';
            }
        }
    }
}

void SyncReport::finish()
{
    GenerateReportResult result;
    result.report = m_report;
    if (m_hasDropboxError || m_hasiCloudError) {
        result.outcome = GenerateReportResult::Outcome::Failure;
        result.errorMessage = m_errorMessage;
        result.dropboxFailed = m_hasDropboxError;
        result.iCloudFailed = m_hasiCloudError;
    }
    // The completion may drop the last outside holder of this report.
    const std::shared_ptr<SyncReport> keep = shared_from_this();
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(result);
}
