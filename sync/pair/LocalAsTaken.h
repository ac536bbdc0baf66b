#pragma once
#include "sync/bases/KeptBases.h"
#include "sync/descent/TakenWalletStates.h"

#include <optional>

namespace Sync {

class CopyMarks;
class LastSyncView;
class WalletView;
struct DescentEvidence;

// The local wallet's state as read, where it changed since its newest write without a mark: that
// mark, its commit count, and a digest of its cards (records, headers, files), categories and password
// key. None (all 0) where it did not change since, or its cards cannot be listed.
TakenWalletStates::State localStateAsRead(WalletView& local, const CopyMarks& localMarks);

// A write of the copy's line took in the local wallet just as it is now (a copy of this wallet's file
// made before its computer synced that change): the copy descends from this very state.
bool localTakenByCopysLine(const TakenWalletStates::State& local, const CopyMarks& copy);

// The copy's state the write marked `write` merges a local wallet's taken state with, where the merge is
// three ways against that very state as its newest write left it (a base in force: `baseInForce`), so
// that another write of the same wallet state from the same copy so merged holds the same; else `write`
// itself, which no other write shares.
uint64_t parentOfTakenState(const Descent& descent, bool baseInForce, const CopyMarks& copy, bool copyChanged,
                            uint64_t write);

// What the write marked `write`, merging the local wallet with the copy state `parent`, takes in: the
// local wallet's state as read, where it changed since its newest write; else, where the local wallet
// holds just what its newest write left and that write took a state from the same copy state (a run
// again after one stopped before the copy took its write), that state, which this write holds as well.
TakenWalletStates::State takenStateOfWrite(const TakenWalletStates::State& asRead, const CopyMarks& local,
                                           uint64_t write, uint64_t parent);

// The copy does not hold this computer's last upload there (another replica kept in its place), but
// another write of its line took in the very state of this wallet that a write of this link's took,
// from the same copy: the copy holds what that write held. Merged against the kept base of that write
// (the last-sync copy, or an earlier base); none where no base of it is kept.
std::optional<Descent> againstTwinOfOwnWrite(LastSyncView& lastSync, const CopyMarks& local, const CopyMarks& copy,
                                             const DescentEvidence& last);

} // namespace Sync
