#pragma once

namespace cpplib {

// Forces the folder that holds `path` to the disk, so that a name just made, renamed or removed
// there survives a power cut. False with errno set when the folder cannot be opened or synced;
// file systems that cannot sync a folder count as synced.
bool syncParentFolder(const char* path);

} // namespace cpplib
