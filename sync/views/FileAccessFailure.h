#pragma once
#include <string>

namespace Sync {

// Why the wallet file at `path` can be neither read nor known to be absent, in the system's words
// ("Permission denied"); empty when it can be read or is simply not there. A folder this user may
// not search is not a missing wallet.
std::wstring fileAccessFailure(const std::wstring& path);

} // namespace Sync
