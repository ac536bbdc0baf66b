#pragma once
#include <string>

namespace platformlibposix {

// Marks a temporary file as held by a live process for as long as its open file is: a lock of its
// own kind (an open-file-description lock, apart from the stream's flock), which the system drops
// when the process ends, however it ends.
bool holdAsLive(int fd);

// Removes the temporaries with `prefix` (not empty) that a killed process left in a folder, only
// where they can be proven this user's own: in a folder no other user can change (`shared` false),
// files of this user under a temporary's name that hold something, are linked once and that no
// process holds (neither the makers' lock nor any flock); in a folder others may change, only the
// private sub-folders such temporaries were named in, with what they hold. Names are unlinked,
// never written through. Nothing else is touched; failures are left for the next time.
void removeStaleTemporaries(int folder, const std::string& prefix, bool shared);

} // namespace platformlibposix
