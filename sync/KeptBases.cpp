#include "sync/KeptBases.h"

#include "sync/LastSyncView.h"

#include <vector>

namespace Sync {

namespace {

struct KeptBase {
    std::wstring path;
    DescentEvidence evidence;
};

// The copy as it is is a state the local wallet took (its newest write is one the local wallet
// wrote or took in a merge). Not where a writer that keeps no marks may have changed it since.
bool copyTakenByLocal(const CopyMarks& copy, const CopyMarks& local, bool withoutMarks)
{
    return !withoutMarks && copy.newest() != 0 && local.contains(copy.newest());
}

} // namespace

Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local)
{
    Descent descent;
    const CopyMarks copy = remote.copyMarks();
    const bool withoutMarks = remote.hasWritersWithoutMarks();
    if (lastSync.wasCreated()) {
        // No record, yet the local wallet took the copy as it is (a first sync stopped before its
        // record, or the sync data folder lost): that copy is the state both had, not nothing.
        descent.ancestry = copyTakenByLocal(copy, local, withoutMarks) ? Ancestry::CopyIsBase : Ancestry::LastBase;
        if (descent.ancestry == Ancestry::CopyIsBase)
            descent.known = copy.counts();
        return descent;
    }
    const std::optional<DescentEvidence> last = lastSync.descentEvidence();
    // Counts set by two computers under one id prove nothing: the marks decide.
    descent.sharedWriter = last && last->writerSharedIn(copy, local);
    if (descent.sharedWriter)
        lastSync.takeFreshWriter();
    const bool countsTrusted = !descent.sharedWriter;
    const uint64_t linkWriter = last ? last->writer : 0;
    // The newest write of the copy's that the local wallet took too (wrote, or took in a merge): a
    // state both had. A base older than it is not the latest one both had.
    const uint64_t common = copy.newestAlsoIn(local);
    auto serves = [&](const DescentEvidence& evidence) {
        return evidence.isAncestorOf(copy, withoutMarks, countsTrusted) &&
               !evidence.olderThanShared(local, copy, linkWriter);
    };
    // The copy as it is is a state the local wallet took, and the last-sync copy does not name it:
    // the copy is the base. Not where a writer that keeps no marks may have changed it since.
    const bool copyIsShared = copyTakenByLocal(copy, local, withoutMarks);
    if (copyIsShared && (!last || last->copyMark != common)) {
        descent.ancestry = Ancestry::CopyIsBase;
        descent.known = copy.counts();
        descent.staleBase = last.has_value();
        return descent;
    }
    if (last && serves(*last)) {
        descent.ancestry = Ancestry::LastBase;
        descent.known = last->copyCounts;
        return descent;
    }
    descent.staleBase = last && last->isAncestorOf(copy, withoutMarks, countsTrusted);
    std::vector<KeptBase> serving;
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::wstring path = lastSync.earlierBasePath(n);
        const std::optional<DescentEvidence> earlier = LastSyncView::evidenceIn(path, lastSync.keepsFileSections());
        if (earlier && serves(*earlier))
            serving.push_back({path, *earlier});
    }
    // Of the bases that serve, the newest: one whose counts follow the other's, or, where the counts
    // cannot tell, the one the copy's marks list first; else the one kept last.
    auto newer = [&](const DescentEvidence& one, const DescentEvidence& other) {
        if (countsTrusted && one.copyCounts.follows(other.copyCounts) != other.copyCounts.follows(one.copyCounts))
            return one.copyCounts.follows(other.copyCounts);
        return copy.contains(other.copyMark) && copy.isNewer(one.copyMark, other.copyMark);
    };
    const KeptBase* chosen = nullptr;
    for (const KeptBase& base : serving)
        if (!chosen || newer(base.evidence, chosen->evidence))
            chosen = &base;
    if (chosen) {
        descent.ancestry = Ancestry::EarlierBase;
        descent.known = chosen->evidence.copyCounts;
        descent.earlierPath = chosen->path;
        return descent;
    }
    descent.ancestry = last ? Ancestry::NotShown : Ancestry::NoEvidence;
    return descent;
}

} // namespace Sync
