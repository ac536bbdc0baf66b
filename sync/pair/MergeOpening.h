#pragma once
#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/merge/MergeCompatibility.h"
#include "sync/views/RemoteIdentity.h"
#include "walletcrypto/Cryptor.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Sync {

class HeldLogLines;
class LastSyncView;
class Log;
class MessageBoxes;
class WalletView;
struct MergingPair;
enum class DifferentWalletAt;

// The pair opened and checked: whose wallet it is, and whether the local wallet is shown to descend
// from what the last sync left in it.
struct OpenedPair {
    // The key the soundness checks decrypt with.
    std::unique_ptr<DBWallet::Cryptor> key;
    Keeper keeper = Keeper::ByRules;
    // Two wallets, merged at the user's word.
    bool otherWallet = false;
    // A run stopped after the location took its write, whose write the local wallet lacks: when.
    std::optional<int64_t> stoppedWriteLost;
    CopyMarks localMarks;
    std::optional<DescentEvidence> evidence;
    bool localShown = false;
};

// Opens both sides and the last-sync copy and refuses what must not be merged; nothing when the run
// was cancelled on the way.
std::optional<OpenedPair> openAndCheck(MergingPair& pair);

// Whether the user wants a different wallet (the location's, or the one at the link's path here,
// named by its path) merged as on a first sync.
bool agreesToMerge(WalletView& local, WalletView& remote, MessageBoxes* messageBoxes, DifferentWalletAt where);

// Whether the local wallet's marks show it holds what the last sync left in it.
bool holdsLastWrite(LastSyncView& lastSync, WalletView& local);

// Nothing is taken from a damaged wallet, and no wallet is merged three ways against the last-sync
// copy of another: its cards would all count as deleted there. Opens the last-sync copy, brings the
// two sides onto one card key and answers the key the checks decrypt with; keeper names the side
// that is still the linked wallet when the other is another wallet the user chose to merge.
std::unique_ptr<DBWallet::Cryptor> checkBeforeMerge(WalletView& local, WalletView& remote, LastSyncView& lastSync,
                                                    const std::optional<RemoteIdentity>& recorded, Log& log,
                                                    HeldLogLines& afterCommit, MessageBoxes* messageBoxes,
                                                    Keeper& keeper);

} // namespace Sync
