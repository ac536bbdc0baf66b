#pragma once
#include <string>

namespace platformlibposix {

// Marks a temporary file as held by a live process for as long as its open file is: a lock of its
// own kind (an open-file-description lock, apart from the stream's flock), which the system drops
// when the process ends, however it ends.
bool holdAsLive(int fd);

// Removes the temporaries with `prefix` (not empty) that a killed process left in a folder:
// files of this user under a temporary's name that no live process holds and that hold something
// (overwritten with zeros first), and, in a folder others may write to, the private sub-folders such temporaries were
// named in. Nothing else is touched; failures are left for the next time.
void removeStaleTemporaries(int folder, const std::string& prefix, bool shared);

} // namespace platformlibposix
