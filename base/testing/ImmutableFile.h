#pragma once
#include <string>

// Sets or clears the immutable flag of a file or folder (root can neither change an immutable file
// nor add to an immutable folder, where file modes do not stop it); false where the file system
// has no such flag or the process may not set it.
bool makeImmutable(const std::string& path, bool immutable);
