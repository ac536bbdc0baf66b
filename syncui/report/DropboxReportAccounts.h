#pragma once
#include "syncui/report/DropboxAccountQuery.h"

#include <optional>

class Target;

namespace syncreport {

// The account of a Dropbox target, when it has an account id and either its credentials in the
// store ("SLT") or an access token.
std::optional<DropboxReportAccount> dropboxReportAccount(const Target& target);

} // namespace syncreport
