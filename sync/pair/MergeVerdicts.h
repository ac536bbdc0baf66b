#pragma once
#include "sync/bases/UncountedWrites.h"
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyOrigins.h"
#include "sync/pair/CopyOfThisWallet.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sync {

class CopyMarks;
class HeldLogLines;
class WalletView;
struct BaseStanding;
struct ChosenBase;
struct MergingPair;
struct OpenedPair;

// The cards of both sides and the base before a merge: which deletion the merge undid.
struct SidesBefore {
    CardIds local, remote, base;

    // Whether a card the base held and one side had deleted is in the merged wallet.
    bool broughtBack(WalletView& merged) const;
    // Whether the copy held a card the local wallet lacked: with no sync ever on either side, a card
    // deleted here since the copy was made by hand reads just as one added there.
    bool copyHeldMore() const;
    // Whether the merge changes, on one of these sides, a card both held: a union takes a value one
    // side lacks, so one removed there since is back, in a card kept once.
    bool changedACardBothHeld(std::initializer_list<WalletView*> sidesAfter) const;
};

// What the judgement of a merge compares, taken before the cards are merged.
struct MergeWatch {
    // What the copy's writes since the base leave unknown (None where the writer is not in doubt).
    UncountedWrites uncounted = UncountedWrites::None;
    bool addsOwnCards = false, takesCopysCards = false, formerWriterAdds = false;
    CardIds deletedByCopy;
    std::optional<SidesBefore> sidesBefore;
    CardIds apartFromBase, localIdsBefore, remoteIdsBefore;
    CardIds deletedHere;
    // Merged against a base read changed since (`Descent::baseReadChanged`); the cards the local wallet
    // and that base hold that the copy deleted: the change may be all the local wallet differs by; and
    // those only the copy holds: the change may have added one that the local wallet deleted since.
    bool pastChangedWrite = false;
    CardIds deletedPastChange, addedPastChange;
    // A first sync against the local wallet's newest write rebuilt, where the computer that made that
    // write synced the copy since (`syncedSinceByLocalsWriter`); the cards the copy deleted since that
    // the local wallet holds; and those only the local wallet holds, the base not: that computer may
    // have added one before the wallet was copied from it and deleted it since; and those only the
    // copy holds: that computer may have added one before the copy that this wallet deleted since.
    bool copiedWalletSyncedSince = false;
    CardIds deletedSinceCopied, addedBeforeCopied, addedThereBeforeCopied;
    // With a record, where another wallet that held this one as a sync here left it synced the copy
    // since (`copiedElsewhereSyncedSince`): the cards only the copy holds, the base not.
    bool copiedElsewhere = false;
    CardIds addedByCopyOfThis;
    // Conflict copies another computer made, new here, of cards deleted here since the base (the
    // deletion does not reach them), with their sources' names in the base.
    std::vector<std::pair<int64_t, std::wstring>> copiesOfDeletedHere;
    CopyOfThisWalletWatch copyOfThisWallet;
};

// Looks at the sides before their cards are merged, for what the merge may keep twice or bring back.
MergeWatch watchMerge(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                      const BaseStanding& standing);

// Once the cards are merged, tells the copies and set-backs the merge could not help: each line true
// of what it kept (keptTwice: a card kept in two versions).
void judgeMerge(MergingPair& pair, const ChosenBase& chosen, const BaseStanding& standing, const MergeWatch& watch,
                const CopyOrigins& copies, bool keptTwice);

// Whether `side` holds a card neither `other` nor the base holds: the merge adds it to `other`.
bool holdsCardsOnlyHere(WalletView& side, WalletView& other, WalletView& base);

// The cards the local wallet and the base hold that the copy lacks: deleted there since the base.
CardIds deletedThere(WalletView& local, WalletView& remote, WalletView& base);

// Whether the writer of the local wallet's newest write wrote the copy since, though the local
// wallet, changed after that write, never took that: the local wallet is a copy of that computer's
// taken after the write (or put back from a backup), and the changes it made before the copy are in
// both sides' lines, each as its own.
bool syncedSinceByLocalsWriter(const CopyMarks& local, const CopyMarks& copy);

// Whether the merged wallet still holds one of these cards (a change here outweighed the deletion).
bool holdsAnyOf(WalletView& merged, const CardIds& ids);

// Cards both sides hold, stored differently, that the base lacks: card ids are random, so both took
// them from a state newer than the base that no sync here kept (a home folder copied before it
// synced them). Compares the stored records only, as nothing is decoded ahead of the merge.
CardIds heldApartFromBase(WalletView& local, WalletView& remote, WalletView& base);

// Whether the merge kept one of those cards in both versions: a copy of it that neither side held.
bool keptTwiceOf(const CardIds& sources, const CopyOrigins& copies, const CardIds& localBefore,
                 const CardIds& remoteBefore);

// Cards deleted here that the merge brought back in a version this computer had moved past: a change
// there wins over the deletion, and only this line says that change set the card back.
void tellSetBackPastDeletion(const CardIds& back, WalletView& local, WalletView& remote, HeldLogLines& afterCommit);

} // namespace Sync
