#pragma once
#include <sys/types.h>

namespace platformlibposix {

// Overwrites the first `size` bytes of an open file with zeros and forces them to the disk, so
// that what a removed file held is not left on it. Only ever through a descriptor that was checked
// to be the file meant. False with errno set.
bool overwriteWithZeros(int fd, off_t size);

} // namespace platformlibposix
