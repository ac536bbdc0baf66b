#pragma once
#include "sync/descent/StoredDigests.h"
#include "sync/merge/CardMerge.h"

#include <cstdint>
#include <map>
#include <optional>

namespace Sync {

class BufferedCard;
class WalletView;

// The cards each side saved since the last sync, and those of them saved with the values of the base:
// the stored record is not the one that sync left there (a save gives a card a fresh random block,
// whatever its values).
struct Resaved {
    ResavedCards cards;
    // The records' digests of both sides as read, for the cards either side saved again.
    std::map<int64_t, uint32_t> read[2];
};

// Whether both sides hold the card with the same values.
bool sidesAlike(WalletView& local, WalletView& remote, int64_t id);

// Whether the other side holds the card's values under another name in a card new there (a merge there
// kept them as one of two versions of a card changed on both sides, as a copy).
bool heldAsCopy(WalletView& side, WalletView& other, WalletView& base, const BufferedCard& card);

// What each side saved since the last sync, told by the digests recorded with the base (none without).
Resaved resavedSinceLastSync(WalletView& local, WalletView& remote, WalletView& base,
                             const std::optional<StoredDigests>& digests);

// The copy as it is is the base, so its records are the ones that state held: a card the local
// wallet holds with the copy's values in another record was saved here since (a copied home's move
// back, made after its original synced the move, and otherwise lost to the original's move).
std::optional<StoredDigests> digestsOfCopy(WalletView& remote);

// The digests the sync leaves: each side's records as written, but where a save with the base's
// values was left as it was on its side, the digest recorded before it: the save counts until both
// sides are found holding the one record (a replica the service kept in place of the upload that
// carried it does not hold it).
std::optional<StoredDigests> digestsAfterSync(WalletView& local, WalletView& remote, const Resaved& resaved,
                                              const std::optional<StoredDigests>& recorded);

} // namespace Sync
