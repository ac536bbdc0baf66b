#pragma once
#include <string>

namespace Sync {

// A fresh path for a downloaded cloud wallet: "CWLTCopy" + time + counter with the extension
// ".cwlt", in the sync engine's private temporary folder (only the user can enter it, so no other
// user can plant a file or link there). Nothing is left at the path. Empty when the folder cannot
// be made.
std::wstring makeTempCopyPath();

} // namespace Sync
