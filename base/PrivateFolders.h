#pragma once

namespace cpplib {

// mkdir -p where each folder made is 0700 from the start, whatever the umask: what the program
// keeps is its user's alone, and a folder widened even for a moment lets another user swap it.
// Folders already there are left as they are. 0 when `path` is a folder at the end, otherwise the
// errno of the step that failed (ENOTDIR when something else has the name).
int makePrivateFolders(const char* path);

} // namespace cpplib
