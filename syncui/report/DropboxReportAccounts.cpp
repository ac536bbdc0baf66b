#include "syncui/report/DropboxReportAccounts.h"

#include "sync/Target.h"

namespace syncreport {

std::optional<DropboxReportAccount> dropboxReportAccount(const Target&) { return std::nullopt; } // PENDING-DROPBOX

} // namespace syncreport
