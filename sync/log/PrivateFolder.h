#pragma once
#include <string>

namespace Sync {

// Makes the folder (its parents as needed) so that only this user can enter it: it must be a real
// folder (no link planted in its place) owned by this user; a wider mode is narrowed. False when
// it cannot be had so.
bool makePrivateFolder(const std::string& path);

} // namespace Sync
