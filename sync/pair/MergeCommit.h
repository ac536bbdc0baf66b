#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/descent/WriterCounts.h"
#include "sync/merge/CategoryMerge.h"
#include "sync/views/RemoteIdentity.h"

#include <cstdint>
#include <optional>

namespace Sync {

class LastSyncView;
class WalletView;
struct BaseStanding;
struct ChosenBase;
struct MergedSides;
struct MergingPair;
struct OpenedPair;

// Which sides a two-way merge changed.
struct MergeResult {
    bool anyChanged = true;
    bool localChanged = true;
    bool remoteChanged = true;
};

// The writes both files take with the merge, marked on them ahead of their commits.
struct MergeWrites {
    CopyWrite write, localWrite;
    // The copy takes a mark of its own (CopyMarks::markNextCommit).
    bool markRemoteAlone = false;
    // Of those, a copy no count shows unchanged since its newest write, which the local wallet takes from.
    bool unprovenMarked = false;
    // The other location's state the local wallet holds card for card (0: none).
    uint64_t otherLinkState = 0;
    // The local wallet is exactly as the last sync left it.
    bool localAsLeft = false;
};

// Marks the merge's write on both files.
MergeWrites markMergeWrites(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                            const BaseStanding& standing, const MergedSides& merged);

// Keeps the merge as a base, commits both files (the local wallet's first) and records the pair.
MergeResult commitMergedPair(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                             const BaseStanding& standing, const MergedSides& merged, MergeWrites& writes);

// Kept beside the last-sync copy once it is: which wallet the location held and which copy of it
// this computer last wrote or read there.
void recordRemote(LastSyncView& lastSync, WalletView& remoteSide, RemoteIdentity identity);

// The copy a merge writes holds what the base it descends from held (`baseCounts`) and, where the
// local wallet descends from the copy this computer last wrote or read (`heldByLocal`), that copy
// too: the merge's result is a successor of the local wallet. A union, or a merge against an
// earlier base, that left that copy's counts out would make the computer that wrote it merge its
// own later edit against an older base, where its earlier edit reads as the other side's. Only the
// counts say so: the marks are the file's own writes in order, and that copy's mark put among them
// would seem newer than writes it never saw. So too where another computer wrote under this link's
// writer (a copied home, `sharedWriter`): the local wallet is this computer's own and holds that copy
// all the same. But for that writer's count, which stays as the copy has it: this computer's own
// there would hide from the other computer that the id is shared.
CopyWrite copyWriteOfMerge(LastSyncView& lastSync, const CopyMarks& remoteMarks, const WriterCounts& baseCounts,
                           const DescentEvidence* heldByLocal, uint64_t sharedWriter);

// Whether the merge leaves the side's cards and categories as they were read.
bool keptAsRead(WalletView& side, const CardIds& idsRead, const CategoryMap& categoriesRead);

// The digests the copy's newest write kept of its cards, where the copy as read (`marks`) holds just
// what that write left: a local wallet that takes the copy in keeps them as the state it then shared
// with the location. None where a writer that adds or keeps no mark may have changed it since.
std::optional<WriteDigests> takenDigestsOf(const CopyMarks& marks, bool withoutMarks);

} // namespace Sync
