#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/UnrecordedWallets.h"

#include <cstdint>
#include <vector>

namespace Sync {

class CopyMarks;
class Log;
class WalletView;

// A copy of this wallet synced at the location with no record of it: the copy's line holds a write
// made from a wallet that held this wallet's newest write at this wallet's own commit count, changed
// since (UnrecordedWallets), and this wallet still holds that write, changed since too. The changes
// made here before the copy was taken are in both sides' lines, each as its own: a card changed again
// on either side since is kept in both versions, and a card the copy deleted since may be back.
struct CopyOfThisWalletWatch {
    bool synced = false;
    // The cards the copy deleted since the base that the local wallet holds; those only the local
    // wallet holds (the copy may have deleted one it was taken with); and those only the copy holds
    // (one this wallet held when the copy was taken, deleted here since).
    CardIds deletedThere, onlyHere, onlyThere;
};

// What a write from the local wallet keeps of the wallets syncs with no record wrote from: those the
// local wallet keeps, and, made with no record of the location (`noRecord`), the local wallet itself
// where it changed since its newest write (a copy of it taken after those changes, still holding that
// write, finds them synced as changes of this one's own).
UnrecordedWallets unrecordedWalletsOf(const CopyMarks& local, bool noRecord, uint64_t writer);

// Before the merge. `own`: this link's writer ids, whose such writes are this wallet's own (one that
// could not write the local wallet leaves it in that state).
CopyOfThisWalletWatch watchCopyOfThisWallet(WalletView& local, WalletView& remote, WalletView& base,
                                            const CopyMarks& localMarks, const CopyMarks& remoteMarks,
                                            const std::vector<uint64_t>& own);

// Once the cards are merged: where the merge kept a card twice or kept one of those cards, tells it at
// `location`; whether it did.
bool tellCopyOfThisWallet(const CopyOfThisWalletWatch& watch, WalletView& merged, bool keptTwice, Log& log,
                          const wchar_t* location);

} // namespace Sync
