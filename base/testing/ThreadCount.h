#pragma once
#include <cstddef>

namespace kestrintesting {

// The threads this process has now (from /proc/self/task); 0 when that cannot be read. A test that
// forks checks it first: a child copies only the forking thread, and waits forever on any lock
// another thread held at that moment.
size_t threadsOfThisProcess();

} // namespace kestrintesting
