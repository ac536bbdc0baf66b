#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyOrigins.h"
#include "sync/merge/CategoryMerge.h"
#include "sync/views/RemoteIdentity.h"

#include <optional>

namespace Sync {

struct BaseStanding;
struct ChosenBase;
struct MergingPair;
struct OpenedPair;

// Both sides merged, not yet committed: what the commit needs of them as they were read.
struct MergedSides {
    // The copy's categories and cards as read.
    CategoryMap remoteBefore;
    CardIds remoteIdsRead;
    // The local wallet's, as read.
    CategoryMap localBefore;
    CardIds localIdsRead;
    // The conflict copies both sides keep.
    CopyOrigins copies;
    // The wallet the location holds, recorded once the pair is committed.
    RemoteIdentity remoteIdentity;
};

// Merges categories, cards and key rings of the two sides against the chosen base, judges what the
// merge kept twice or brought back, and refuses a merge that would damage a side; nothing when the
// run was cancelled on the way.
std::optional<MergedSides> mergeSides(MergingPair& pair, const OpenedPair& opened, ChosenBase& chosen,
                                      const BaseStanding& standing);

} // namespace Sync
