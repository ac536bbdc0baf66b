/*
 * Collects from the base the cards whose stored record the remote side matches, and holds them as
 * buffered cards until they are added to the earlier base chosen for the merge.
 */
#include "sync/bases/HeldVersions.h"

#include "sync/contents/AttachedFileManager.h"
#include "sync/merge/CardMerge.h"
#include "sync/views/OwnAttachedFiles.h"
#include "sync/views/WalletView.h"

#include <algorithm>

namespace Sync {

HeldVersions::HeldVersions(WalletView& base, WalletView& remote)
{
    const OwnAttachedFiles own(base);
    for (const auto& [id, info] : remote.cardIndex()) {
        if (!sameStoredCard(remote, base, id))
            continue;
        BufferedCard card;
        base.getCardIfPresent(id, card);
        // A card left without a CARD_ID field was not filled from the base, so it is skipped
        // rather than kept empty.
        if (card.findField(BufferedCard::CARD_ID) && !card.hasFileIds())
            m_cards.push_back(std::make_unique<BufferedCard>(card, false, false));
    }
}

std::vector<int64_t> HeldVersions::ids() const
{
    std::vector<int64_t> ids;
    for (const std::unique_ptr<BufferedCard>& card : m_cards)
        ids.push_back(card->getCardId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void HeldVersions::baseOn(WalletView& earlier) const
{
    for (const std::unique_ptr<BufferedCard>& card : m_cards)
        earlier.addCard(*card);
}

} // namespace Sync
