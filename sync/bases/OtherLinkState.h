#pragma once

#include <cstdint>

namespace Sync {

class CopyMarks;
class LastSyncView;

// The state of another location's file that the local wallet holds card for card: the local wallet
// is exactly as its last sync with that location left it (its newest mark and commit count both the
// ones that sync's evidence recorded), and that sync left both wallets holding the same cards. The
// newest mark of that file as the sync left it; 0 when the local wallet is not as any other link's
// sync left it (a user's edit since raises its commit count and leaves no mark).
uint64_t otherLinkStateLocalHolds(LastSyncView& lastSync, const CopyMarks& local, uint32_t localCommitCount);

} // namespace Sync
