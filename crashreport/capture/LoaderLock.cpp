#include "crashreport/capture/LoaderLock.h"

#include <link.h>

namespace nightjar {

namespace {

struct Work {
    void (*work)(void*);
    void* data;
    bool done;
};

// Called for each loaded object with the lock held: the work runs for the first, and the walk
// stops there.
int runOnce(dl_phdr_info*, size_t, void* data)
{
    auto* work = static_cast<Work*>(data);
    work->work(work->data);
    work->done = true;
    return 1;
}

} // namespace

void withLoaderLockHeld(void (*work)(void* data), void* data)
{
    Work pending{work, data, false};
    dl_iterate_phdr(runOnce, &pending);
    // A loader without objects never calls back (the program itself is always listed).
    if (!pending.done)
        work(data);
}

} // namespace nightjar
