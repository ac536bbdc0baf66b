#pragma once
#include "sync/BufferedCard.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Sync {

class WalletView;

// The cards of the base in force (the state the local wallet last took from this pair), kept
// before an earlier base takes its place for the merge.
class HeldVersions {
public:
    // Reads every card of `base`, open, but those with a picture or attachment.
    explicit HeldVersions(WalletView& base);

    // The local wallet held these versions after the earlier base: a card the copy holds exactly
    // as the local wallet held it there is no change of the copy's against the local side (a copied
    // home, or a version that keeps no counts, carried the local wallet's own past into the copy).
    // Such a card's version becomes its base in `earlier`, so that what the local user made of it
    // since (a change, a deletion) is taken, and not kept twice or brought back. Answers how many.
    int baseCopyOn(WalletView& earlier, WalletView& remote) const;

private:
    std::map<int64_t, std::unique_ptr<BufferedCard>> m_cards;
};

} // namespace Sync
