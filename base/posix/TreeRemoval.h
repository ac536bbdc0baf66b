#pragma once

namespace platformlibposix {

// Removes a file, or a folder with everything in it, without following symbolic links. The data
// of a regular file is overwritten once before it is unlinked, unless another name still links
// to it. False with errno set at the first failure.
bool removeTree(const char* path);

} // namespace platformlibposix
