/*
 * Cuts a path by text alone, without asking the file system: "/a/b/" gives "/a" and "b", "/" gives
 * "/" and an empty name.
 */
#include "base/posix/PathParts.h"

namespace platformlibposix {

PathParts splitPath(const std::string& path)
{
    std::string item = path;
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    const size_t slash = item.rfind('/');
    if (slash == std::string::npos)
        return {".", item};
    return {slash == 0 ? "/" : item.substr(0, slash), item.substr(slash + 1)};
}

} // namespace platformlibposix
