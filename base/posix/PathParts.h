#pragma once
#include <string>

namespace platformlibposix {

// A path cut at its last "/" (trailing ones dropped): the folder ("." without one, "/" for the
// root's items) and the name, which the system calls take relative to the folder.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts splitPath(const std::string& path);

} // namespace platformlibposix
