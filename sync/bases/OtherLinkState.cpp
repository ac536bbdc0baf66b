#include "sync/bases/OtherLinkState.h"

#include "sync/views/LastSyncView.h"

namespace Sync {

uint64_t otherLinkStateLocalHolds(LastSyncView& lastSync, const CopyMarks& local, uint32_t localCommitCount)
{
    if (local.newest() == 0)
        return 0;
    const bool keepsSections = lastSync.keepsFileSections();
    for (const std::wstring& other : lastSync.otherLinks())
        // The last-sync copy, or as a sync earlier in this run left it before it is put in place; not
        // a copy as read or an earlier base, which hold a state before that sync's merge.
        for (const std::wstring& path : {other + L".pending", other}) {
            const std::optional<DescentEvidence> evidence = LastSyncView::evidenceIn(path, keepsSections);
            if (evidence && evidence->knowsLocal && evidence->localMark == local.newest() &&
                evidence->counts[0] == localCommitCount && evidence->copyMark != 0)
                return evidence->copyMark;
        }
    return 0;
}

} // namespace Sync
