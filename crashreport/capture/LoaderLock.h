#pragma once

namespace nightjar {

// The dynamic loader's lock over its list of loaded objects, which dl_iterate_phdr takes and
// libunwind takes through it. A thread stopped while it holds the lock (inside dlopen or dlclose)
// would make any later walk by the unwind tables wait for ever; so whatever stops threads takes
// the lock first and keeps it until the threads run again: no thread can then be stopped holding
// it. The lock is recursive, so the holder's own walks, and a thread that crashed holding it, go
// on. Safe in a signal handler as far as dl_iterate_phdr is.

// Runs work(data) holding the loader's lock.
void withLoaderLockHeld(void (*work)(void* data), void* data);

template <typename Work>
void withLoaderLockHeld(Work& work)
{
    withLoaderLockHeld([](void* data) { (*static_cast<Work*>(data))(); }, &work);
}

} // namespace nightjar
