#pragma once

namespace platformlibposix {

// What a copy's mode keeps of the source's: a copy is its user's alone (the owner's bits only),
// while a file moved to another file system keeps its whole mode, as a rename would.
enum class CopiedMode { OwnerOnly, Whole };

// Copies a regular file with its mode, access and modification times and extended attributes.
// The copy is written to a temporary file for the target's folder and put in place only when
// complete (see PosixTemporaryFile), so a failed copy never leaves the target half-written.
// Without overwrite an existing target makes it fail (EEXIST). False with errno set on failure;
// nothing of a failed copy is left behind.
bool copyFileWithMetadata(const char* from, const char* to, bool overwrite, CopiedMode mode);
// The same from an open file, read from its start.
bool copyOpenFile(int from, const char* to, bool overwrite, CopiedMode mode);
// Makes `to` hold what `from` holds, from its start, with the same mode (as `mode` says), times
// and extended attributes, forced to the disk. False with errno set.
bool copyContentAndMetadata(int from, int to, CopiedMode mode);

// Copies the rest of `from`, from its offset on, to `to` at its offset. False with errno set.
bool copyData(int from, int to);

} // namespace platformlibposix
