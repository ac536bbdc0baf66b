#pragma once
#include <string>

namespace platformlibposix {

// Resolves an existing path as realpath does, except for a link in its last component that
// belongs to another user than this one and root: that link is not followed, and the result names
// the link itself. Such a link may have been planted, in a folder others can write to, to make a
// file of this user be written or removed in place of the one meant; the system's own links and
// the user's are followed. False with errno set when the item does not exist.
bool resolveOwnLinks(const std::string& path, std::string& resolved);

} // namespace platformlibposix
