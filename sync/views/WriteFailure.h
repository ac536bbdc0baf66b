#pragma once
#include <string>

namespace Sync {

// Why writing the file failed, in the system's words ("No space left on device"), found after the
// fact: the wallet engine reports a failed write without the system's error. The file system is
// asked whether it is read-only or full, and a small file is written and forced to disk beside
// the file. Empty when all of that succeeds, so the cause lies elsewhere.
std::wstring writeFailureCause(const std::wstring& path);

} // namespace Sync
