#pragma once

namespace platformlibposix {

// Removes a file, or a folder with everything in it, without following symbolic links: the folder
// that holds the item is opened once and every later step happens relative to it, so nothing
// swapped in on the way leads elsewhere. The data of a regular file of this user is overwritten
// once before it is unlinked, through a descriptor checked to be that file and unless another
// name still links to it. False with errno set at the first failure.
bool removeTree(const char* path);

} // namespace platformlibposix
