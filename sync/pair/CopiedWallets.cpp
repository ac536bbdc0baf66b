#include "sync/pair/CopiedWallets.h"

#include "sync/descent/CopyMarks.h"

namespace Sync {

bool countsName(const CopyMarks& marks, uint64_t writer, uint64_t mark)
{
    const WriterCounts& counts = marks.counts();
    if (counts.markOf(writer) == mark)
        return true;
    const uint64_t count = counts.countOf(writer);
    for (uint64_t below = count > WriterCounts::kLineDepth ? count - WriterCounts::kLineDepth : 1; below < count;
         ++below)
        if (counts.lineNames(writer, below, mark))
            return true;
    return false;
}

bool copiedElsewhereSyncedSince(const CopyMarks& local, const CopyMarks& copy, uint64_t writer)
{
    if (writer == 0 || copy.newest() == 0 || local.holds(copy.newest()))
        return false;
    // The wallet's marks, the newest first: the first the copy holds is the newest state of this
    // wallet there.
    for (const uint64_t mark : local.marks()) {
        if (!copy.holds(mark))
            continue;
        // A write the copy's counts name reached a location (a replica the service since replaced).
        return !copy.contains(mark) && countsName(local, writer, mark) && !countsName(copy, writer, mark);
    }
    return false;
}

} // namespace Sync
