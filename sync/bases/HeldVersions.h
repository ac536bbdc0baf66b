#pragma once
#include "sync/contents/BufferedCard.h"

#include <memory>
#include <vector>

namespace Sync {

class WalletView;

// The cards that the copy at the location holds exactly as the base in force (the state the local
// wallet last took from this pair) has them, kept before an earlier base takes its place for the
// merge. The local wallet held these versions after the earlier base, so they are no change of the
// copy's against the local side: a copied home, or a version that keeps no counts, carried the
// local wallet's own past into the copy. Based on these versions, what the local user made of
// such a card since (a change, a deletion) is taken, not kept twice or brought back.
class HeldVersions {
public:
    // Compares the stored records only (nothing of either side is decoded through the pair's file
    // manager before the merge): a card with a picture or attachment is never one of them.
    HeldVersions(WalletView& base, WalletView& remote);

    // Makes each of them the card's version in `earlier`, the merge's base.
    void baseOn(WalletView& earlier) const;
    // Their ids, sorted.
    std::vector<int64_t> ids() const;

private:
    std::vector<std::unique_ptr<BufferedCard>> m_cards;
};

} // namespace Sync
