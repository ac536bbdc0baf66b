#pragma once
#include "sync/WriterCounts.h"

#include <optional>

namespace Sync {

class CopyMarks;
class LastSyncView;
class WalletView;

// Which base a pair's copy at the location descends from: the last-sync copy, or one of the bases
// before it (kept beside it as "<wallet>.lastsync.previous", ".previous.2" …, the newest first),
// each shown by the evidence committed inside it. A copy that descends from the earlier base but not from the last (another replica of a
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

struct Descent {
    Ancestry ancestry = Ancestry::NotShown;
    // The counts of the base the copy descends from (none when it descends from none).
    WriterCounts known;
    // Another computer wrote the copy under this link's writer id; this one writes under a new one.
    bool sharedWriter = false;
    // The kept earlier base the copy descends from (EarlierBase).
    std::wstring earlierPath;
};

// Judges the remote's marks against the evidence of the two bases; `lastSync` is open, `local` are
// the local wallet's marks.
Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local);

} // namespace Sync
