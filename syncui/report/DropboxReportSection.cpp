/*
 * Asks the Dropbox accounts of a set-up for address and wallets, and writes them as one part of
 * the report. Starting creates a query per usable target, whose two answers fill maps keyed by
 * account id. The text joins those maps by that id once the answers are in. A listing error is
 * kept for the account's entry and also marks the whole section as failed.
 */
#include "syncui/report/DropboxReportSection.h"

#include "sync/setup/SyncSetup.h"
#include "syncui/report/DropboxAccountQuery.h"
#include "syncui/report/DropboxReportAccounts.h"

bool DropboxReportSection::start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString& report)
{
    const std::vector<std::shared_ptr<Target>> targets =
        setup.targetQuickList().getTargetsOfKind(Sync::kLocationDropbox);
    if (targets.empty()) {
        report += QStringLiteral("\n  No Dropbox Locations");
        return false;
    }
    // Set as soon as there is a Dropbox target, even if none yields a usable account; the text is
    // then the title alone.
    m_haveAccountToList = true;
    for (const std::shared_ptr<Target>& target : targets) {
        const std::optional<syncreport::DropboxReportAccount> account = syncreport::dropboxReportAccount(*target);
        if (!account)
            continue;
        const std::shared_ptr<syncreport::DropboxAccountQuery> query =
            syncreport::DropboxAccountQuery::make(m_access, *account);
        const QString id = account->accountId;
        const QString name = account->name.isEmpty() ? QStringLiteral("unknown account name") : account->name;
        const QString kind = query->authorizationKind();
        // One enter for each of the two answers, as both callbacks leave once. With a single
        // account and the report's own hold the count is 3, and it reaches 0 only after both
        // answers.
        join->enter();
        join->enter();
        query->start(
            [this, join, id, name, kind](const QString& email) {
                // Targets sharing an account id share this entry, so the account is printed once.
                m_info[id] = {email, name, kind};
                join->leave();
            },
            [this, join, id](const QStringList& wallets, const std::optional<QString>& error) {
                if (error) {
                    m_error[id] = *error;
                    // The failure is recorded before leave, because the last leave finishes the
                    // report and asks markFailure.
                    fail(*join, *error);
                } else {
                    m_wallets[id] = wallets;
                }
                join->leave();
            });
    }
    return true;
}

QString DropboxReportSection::text() const
{
    if (!m_haveAccountToList)
        return QString();
    QString text = QStringLiteral("\n    Dropbox:\n");
    // The account answer fills this map even when the address is empty, so an account whose
    // questions failed still gets its line.
    for (auto info = m_info.cbegin(); info != m_info.cend(); ++info) {
        text += QStringLiteral("      ") + info->displayName + QStringLiteral(" (Email: ") + info->email +
                QStringLiteral(", Auth: ") + info->authorizationKind + QStringLiteral(")\n");
        if (m_error.contains(info.key())) {
            text += QStringLiteral("        Error getting Dropbox information. ") + m_error[info.key()];
            continue;
        }
        for (const QString& wallet : m_wallets.value(info.key()))
            text += QStringLiteral("        ") + wallet + '\n';
    }
    return text;
}

bool DropboxReportSection::markFailure(GenerateReportResult& result) const
{
    if (hasFailed())
        result.dropboxFailed = true;
    return hasFailed();
}
