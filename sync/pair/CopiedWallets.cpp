#include "sync/pair/CopiedWallets.h"

#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"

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

bool copiedElsewhereSyncedSince(const CopyMarks& local, const CopyMarks& copy, const DescentEvidence& evidence)
{
    const uint64_t writer = evidence.writer;
    // The copy the last sync recorded kept no counts (a version that keeps only marks wrote it): the
    // counts written over it since prove nothing of this link's writes before it.
    if (writer == 0 || evidence.copyCounts.empty() || copy.newest() == 0 || local.holds(copy.newest()))
        return false;
    // The wallet's marks, the newest first: the first the copy holds is the newest state of this
    // wallet there.
    for (const uint64_t mark : local.marks()) {
        if (!copy.holds(mark))
            continue;
        // A write the copy's counts name reached a location (a replica the service since replaced); so
        // did the one the last sync's record names as the copy there, whose count an older version's
        // later write there may have wiped.
        return !copy.contains(mark) && mark != evidence.copyMark && countsName(local, writer, mark) &&
               !countsName(copy, writer, mark);
    }
    return false;
}

} // namespace Sync
