#include "sync/KeptBases.h"

#include "sync/LastSyncView.h"

namespace Sync {

Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local)
{
    Descent descent;
    if (lastSync.wasCreated()) {
        descent.ancestry = Ancestry::LastBase;
        return descent;
    }
    const CopyMarks copy = remote.copyMarks();
    const bool withoutMarks = remote.hasWritersWithoutMarks();
    const std::optional<DescentEvidence> last = lastSync.descentEvidence();
    // Counts set by two computers under one id prove nothing: the marks decide.
    descent.sharedWriter = last && last->writerSharedIn(copy, local);
    if (descent.sharedWriter)
        lastSync.takeFreshWriter();
    const bool countsTrusted = !descent.sharedWriter;
    if (last && last->isAncestorOf(copy, withoutMarks, countsTrusted)) {
        descent.ancestry = Ancestry::LastBase;
        descent.known = last->copyCounts;
        return descent;
    }
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::wstring path = lastSync.earlierBasePath(n);
        const std::optional<DescentEvidence> earlier = LastSyncView::evidenceIn(path, lastSync.keepsFileSections());
        if (earlier && earlier->isAncestorOf(copy, withoutMarks, countsTrusted)) {
            descent.ancestry = Ancestry::EarlierBase;
            descent.known = earlier->copyCounts;
            descent.earlierPath = path;
            return descent;
        }
    }
    descent.ancestry = last ? Ancestry::NotShown : Ancestry::NoEvidence;
    return descent;
}

} // namespace Sync
