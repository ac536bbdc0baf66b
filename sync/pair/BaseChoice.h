#pragma once
#include "sync/bases/KeptBases.h"
#include "sync/bases/SavedSinceLastSync.h"
#include "sync/contents/SyncTypes.h"
#include "sync/descent/StoredDigests.h"
#include "sync/descent/TakenWalletStates.h"

#include <cstdint>
#include <optional>

namespace Sync {

class LastSyncView;
class WalletView;
struct MergingPair;
struct OpenedPair;

// The base the merge is against, as the last-sync view now holds it, and what it tells of the sides.
struct ChosenBase {
    Descent descent;
    // The digests kept with that base, by which a card saved since is told.
    std::optional<StoredDigests> recordedDigests;
    // RebuiltBase: the password key of the last sync, which tells which side changed the password.
    uint64_t rebuiltPasswordKey = 0;
    // The commit counts recorded with the last sync.
    uint32_t storedLocal = 0, storedRemote = 0;
    Resaved resaved;
    // Cards a write read changed without a mark, the base, gave as the change left them, which the
    // copy no longer holds so (ConflictCopies::noteBaseUnproven); sorted.
    CardIds baseUnproven;
    // This link read the base's write changed, and the copy's line lists another read of that write:
    // two unmarked changes of one write, neither shown to hold the other, so a save since the base on
    // either side is a change (a value set back there), and a card both changed is kept in both versions.
    bool readApart = false;
    // Where the copy's line held that read: cards it changed that neither side holds as read. A side
    // holding one changed it since, so the other side's deletion does not take it; sorted.
    CardIds changedSinceRead;
    // The local wallet's state as read, where it changed since its newest write (LocalAsTaken): the
    // copy's write takes it in.
    TakenWalletStates::State localAsRead;
    // A write of the copy's line took in just that state: the local wallet is the base.
    bool localTaken = false;
};

// Proves which base both sides descend from and makes it the one the merge is against.
ChosenBase chooseBase(MergingPair& pair, const OpenedPair& opened);

// The copy descends from an earlier base, not from the one in force. Unless that one is stale, the
// local wallet held it after the earlier base: the versions it held there that the copy still holds
// are no change of the copy's.
// Answers the cards whose versions the base in force gave the earlier base (HeldVersions).
// `written`, where given, takes the base's cards as its write left them, before those versions.
CardIds adoptEarlierBase(LastSyncView& lastSync, WalletView& remote, const Descent& descent, bool localHoldsBase,
                         std::optional<WriteDigests>* written = nullptr);

} // namespace Sync
