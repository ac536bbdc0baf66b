#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyOrigins.h"
#include "sync/merge/CategoryMerge.h"

#include <vector>

namespace Sync {

class ConflictCopies;
class HeldLogLines;
class Log;
class WalletView;

// Cards saved again on a side since the last sync with the base's values (StoredDigests), each list
// sorted. The save goes to the other side as a change would, so that a computer that set a value
// back is seen to have saved the card. Under a shared writer, or against a write both sides took a
// change of that this computer never read (`countAsChange`), a card saved on a side
// since (`savedLocal`, `savedRemote`: those above and the ones saved with other values) may hold a
// value set back in any of its fields: a change the other side made to such a field is no change
// over it, and both versions are kept.
struct ResavedCards {
    CardIds local, remote;
    CardIds savedLocal, savedRemote;
    bool countAsChange = false;
    // With it: a card saved since on one side and deleted on the other is kept, as changed.
    bool keptOverDeletion = false;
    // Cards each side that holds one changed since (ChosenBase::changedSinceRead): kept over a deletion.
    CardIds changedSince;
};

// Merges the cards of the two sides against the base: one-sided cards are copied or their deletion
// carried over, differing cards merged field by field (two cards when a field changed differently on
// both sides), cards of folded categories moved, same-named cards resolved, and the base made the
// local side's card set. `copies`: the conflict copies both sides' files name; afterwards those of
// the merged card set, for both to keep (a copy whose value its source's side superseded is gone).
// Every card and file it removes from a side is named in the log once that side's commit kept it
// (`afterCommit`). `baseUnproven`: see ConflictCopies::noteBaseUnproven. Answers whether it kept a
// card in two versions.
bool mergeCards(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log, HeldLogLines& afterCommit,
                const CategoryIdMap& categoryIdMap, CopyOrigins& copies, const ResavedCards& resaved = {},
                const CardIds& baseUnproven = {});
// After the merge: a shortcut whose source was removed brings the source back.
void restoreShortcutSources(WalletView& local, WalletView& remote, WalletView& lastSync);

// Whether two sides hold one card alike, seen without decoding either: each holds the record it
// read, and the other's is the same words, or their plain part (the last-sync copy keeps only that,
// up to a delimiter saying the rest is encrypted) which is all a comparison of cards looks at. A
// card with a picture or attachment is never alike: its record only points at each wallet's file.
bool sameStoredCard(WalletView& side, WalletView& other, int64_t id);
// The base's copy of a card, its buffered one first; an empty card when the base lacks it.
void loadBaseCard(WalletView& lastSync, int64_t id, BufferedCard& card);

// The steps, for the tests.
void applyOneSidedCard(int64_t id, WalletView& from, WalletView& to, WalletView& lastSync, const CardIds& baseIds,
                       const CategoryIdMap& categoryIdMap, HeldLogLines& afterCommit, const ConflictCopies& copies,
                       bool savedSince = false);
void resolveCardConflict(int64_t id, WalletView& local, WalletView& remote, WalletView& lastSync,
                         ConflictCopies& copies, HeldLogLines& afterCommit, const ResavedCards& resaved = {});
// A card alike on both sides that one side saved again since the last sync: its record goes to the
// other side.
void carrySave(int64_t id, WalletView& local, WalletView& remote, const BufferedCard& a, const BufferedCard& b,
               const ResavedCards& resaved);
// The fields x holds and y does not: added on x's side, or removed on y's. A removal is no change
// over a field x holds as the base has it where that may be a value set back (`xMaySetBack`): the
// field stays in x, and the answer is that both versions are kept.
bool copyMissingFields(BufferedCard& x, BufferedCard& y, bool carriesFiles, const BufferedCard& base,
                       const std::vector<uint16_t>& fieldsOfX, bool xMaySetBack = false);
// The remote's version goes to a copy, unless the local wallet holds a listed copy of that version
// already; `againstBase`: the base holds the card, so that both sides changed it since.
void keepBothCards(WalletView& local, WalletView& remote, WalletView& lastSync, BufferedCard& a, BufferedCard& b,
                   ConflictCopies& copies, bool againstBase);
void remapCardCategories(WalletView& side, const CategoryIdMap& categoryIdMap);
// Whether it folded a version of a card changed on both sides into a numbered card alike (that card
// then keeps it, so both versions are kept).
bool resolveDuplicateCardNames(WalletView& local, WalletView& remote, Log& log, ConflictCopies& copies,
                               HeldLogLines& afterCommit);
void refreshBase(WalletView& local, WalletView& remote, WalletView& lastSync);

} // namespace Sync
