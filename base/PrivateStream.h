#pragma once
#include <cstdio>

// Opens a text stream for writing a file only its owner may read (0600 when it is made, whatever
// the umask), never through a link; `append` keeps what is there. Null with errno set on failure.
// Debug logs go through it: they may quote what a wallet holds.
std::FILE* openPrivateStream(const char* path, bool append);

// The same for a file that must not exist yet (O_EXCL): a name someone made or planted before is
// refused with EEXIST.
std::FILE* openNewPrivateStream(const char* path);
