#pragma once

namespace platformlibposix {

// Copies a regular file with its mode, access and modification times and extended attributes.
// Without overwrite an existing target makes it fail (EEXIST). With overwrite the copy is written
// to a temporary file beside the target and renamed over it, so a failed copy never leaves the
// target half-written. False with errno set on failure; nothing of a failed copy is left behind.
bool copyFileWithMetadata(const char* from, const char* to, bool overwrite);

// Copies the rest of `from`, from its offset on, to `to` at its offset. False with errno set.
bool copyData(int from, int to);

} // namespace platformlibposix
