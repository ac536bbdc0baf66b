#include "syncui/report/DropboxReportAccounts.h"

#include "synclocations/dropbox/app/DropboxTarget.h"

namespace syncreport {

std::optional<DropboxReportAccount> dropboxReportAccount(const Target& target)
{
    const auto* dropbox = dynamic_cast<const DropboxTarget*>(&target);
    if (!dropbox || dropbox->accountId().isEmpty())
        return std::nullopt;
    DropboxReportAccount account{dropbox->accountId(), dropbox->userToken(), dropbox->userSecret(), dropbox->name()};
    // An account of the credential store keeps no token in the target.
    if (account.secret != QStringLiteral("SLT") && account.token.isEmpty())
        return std::nullopt;
    return account;
}

} // namespace syncreport
