#pragma once
#include <filesystem>
#include <functional>

// Runs `body` where file modes hold as they do for a user. As root (CI runs the tests as root, who
// may read and write anything), that is a child process that dropped to the unprivileged user
// nobody (uid and gid 65534) and owns `folder` and everything in it, with caches and temporary
// files ($XDG_CACHE_HOME, $TMPDIR) in a folder of its own; its failures count for the calling test.
// Otherwise `body` runs here.
void asUnprivilegedUser(const std::filesystem::path& folder, const std::function<void()>& body);
