#pragma once
#include <string>
#include <vector>

namespace Sync {

// Where the sync log goes while its own place cannot be written, in the order they are tried: the
// user's state folder, the session's runtime folder, then a folder of the user's own in the
// temporary folder (often another file system, so a full disk leaves it free).
std::vector<std::wstring> logFallbackPaths();
// The log that holds the newest runs: a fallback that exists (it is removed once the log is back
// in its place), else the usual path.
std::wstring currentLogPath(const std::wstring& usualPath);

} // namespace Sync
