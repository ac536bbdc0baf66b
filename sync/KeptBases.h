#pragma once
#include <optional>

namespace Sync {

class LastSyncView;
class WalletView;

// Which base a pair's copy at the location descends from: the last-sync copy, or the base before
// it (kept beside it as "<wallet>.lastsync.previous"), each shown by the evidence committed inside
// it. A copy that descends from the earlier base but not from the last (another replica of a
// file-sync service kept in place of this computer's last upload) is merged three ways against
// the earlier one, their common ancestor.
enum class Ancestry {
    // The last-sync copy is the copy's ancestor (or was made by this very sync).
    LastBase,
    EarlierBase,
    // The last-sync copy has evidence, and the copy descends from neither base.
    NotShown,
    // The last-sync copy has no evidence (made by an older version, or its evidence unreadable) and
    // the earlier base shows nothing either.
    NoEvidence,
};

// Judges the remote's marks against the evidence of the two bases; `lastSync` is open.
Ancestry findAncestry(LastSyncView& lastSync, WalletView& remote);

} // namespace Sync
