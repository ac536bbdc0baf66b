/*
 * Lists the wallets of one iCloud location for the report. Starting it either finds no such
 * location, fails at once on a folder that cannot be read, or enters the join and asks the client,
 * whose answer fills the wallet list or records the failure. The text and the failure mark are
 * read from that state once the answer is in.
 */
#include "syncui/report/iCloudReportSection.h"

#include "sync/setup/SyncSetup.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudTarget.h"

#include <QFileInfo>

bool iCloudReportSection::start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString&)
{
    // The first iCloud location of the set-up, as stored.
    std::shared_ptr<iCloudTarget> target;
    for (const std::shared_ptr<TargetLinks>& links : setup.targetLinksArray())
        if (!target)
            target = std::dynamic_pointer_cast<iCloudTarget>(links->target);
    if (!target)
        return false;
    m_haveAccountToList = true;
    // The listing says nothing of a folder it cannot read: that is asked here.
    const std::shared_ptr<iCloudClient> client = target->client();
    const QString documents = client && client->isiCloudAccessible() ? client->iCloudDocumentsUrl() : QString();
    const QFileInfo folder(documents);
    // A folder that does not exist is no error here and goes on to the listing. One that exists
    // must be a directory that can be both read and entered.
    if (documents.isEmpty() || (folder.exists() && !(folder.isDir() && folder.isReadable() && folder.isExecutable()))) {
        fail(*join, QStringLiteral("Error getting iCloud information."));
        return true;
    }
    // Entering comes before the request, so that the answer's leave always has its match. That
    // leave comes last, because it may finish the report, which needs the wallets or the failure
    // in place.
    join->enter();
    // The client is held until its answer: a client that ends drops its listing unanswered.
    client->getListOfWalletsWithCompletion(
        [this, join, client](const QStringList& wallets, const std::optional<ErrorObject>& error) {
            if (error)
                fail(*join, error->localizedDescription());
            else
                m_wallets = wallets;
            join->leave();
        });
    return true;
}

QString iCloudReportSection::text() const
{
    if (!m_haveAccountToList)
        return QString();
    QString text = QStringLiteral("\n    iCloud:\n");
    if (hasFailed())
        text += QStringLiteral("      Error getting iCloud information.");
    else
        for (const QString& wallet : m_wallets)
            text += QStringLiteral("      ") + wallet + '\n';
    return text;
}

bool iCloudReportSection::markFailure(GenerateReportResult& result) const
{
    if (hasFailed())
        result.iCloudFailed = true;
    return hasFailed();
}
