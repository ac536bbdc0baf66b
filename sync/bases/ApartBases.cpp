/*
 * Merges two bases card by card, comparing version digests against a common third one. The cards
 * of the apart and common bases are read into memory first, limited to ids that a side or the open
 * base holds. One loop then only collects what to take and what to drop, and can still refuse; the
 * open base is changed after the loop has passed every card, so a refusal leaves it untouched.
 */
#include "sync/bases/ApartBases.h"

#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/BufferedCard.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/OwnAttachedFiles.h"
#include "sync/views/WalletView.h"

#include <algorithm>
#include <map>
#include <memory>

namespace Sync {

namespace {

using Cards = std::map<int64_t, std::unique_ptr<BufferedCard>>;

// The cards of the kept base at `path` among `ids`; false where one holds a file.
bool readCards(const std::wstring& path, bool keepsSections, const CardIds& ids, Cards& cards)
{
    bool withFiles = false;
    LastSyncView::visitCardsIn(path, keepsSections, ids, [&](const BufferedCard& card, const AttachedFileManager&) {
        withFiles = withFiles || card.hasFileIds();
        // The card arrives by reference during the visit, so a copy is kept for the comparison
        // afterwards.
        cards.emplace(card.getCardId(), std::make_unique<BufferedCard>(card, false, false));
    });
    return !withFiles;
}

// An absent card gives no digest, which compares equal to another absence and unequal to any
// version; added and removed cards thus count as changes like edited ones.
std::optional<CardDigest> versionOf(const Cards& cards, int64_t id)
{
    const auto found = cards.find(id);
    return found == cards.end() ? std::nullopt : std::optional(found->second->versionDigest());
}

CardIds everyCardOf(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    for (WalletView* side : {&local, &remote, &base})
        for (const auto& entry : side->cardIndex())
            ids.push_back(entry.first);
    // unique removes only neighbouring duplicates, so the ids must be sorted first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

bool mergeApartBases(LastSyncView& base, WalletView& local, WalletView& remote, const std::wstring& apart,
                     const std::wstring& common, std::optional<StoredDigests>& digests)
{
    if (common.empty())
        return false;
    // Cards neither side nor the base holds make no difference to the merge.
    const CardIds ids = everyCardOf(local, remote, base);
    Cards apartCards, commonCards;
    if (!readCards(apart, base.keepsFileSections(), ids, apartCards) ||
        !readCards(common, base.keepsFileSections(), ids, commonCards))
        return false;
    const OwnAttachedFiles own(base);
    std::vector<const BufferedCard*> taken;
    CardIds dropped;
    for (const int64_t id : ids) {
        // With version 1 in common and 2 in apart, an open base still at 1 takes 2, one already at
        // 2 needs nothing, and one at 3 makes the merge fail.
        const std::optional<CardDigest> before = versionOf(commonCards, id), other = versionOf(apartCards, id);
        if (other == before)
            continue;
        BufferedCard card;
        base.getCardIfPresent(id, card);
        // The lookup may find no card; a card id field in the result tells that it did.
        const bool held = card.findField(BufferedCard::CARD_ID);
        if (held && card.hasFileIds())
            return false;
        const std::optional<CardDigest> chosen = held ? std::optional(card.versionDigest()) : std::nullopt;
        if (chosen == other)
            continue;
        // Changed apart in both: the state both sides hold kept two versions, which no base here is.
        if (chosen != before)
            return false;
        // Points into apartCards, which must stay unchanged until the cards have been added below.
        if (other)
            taken.push_back(apartCards.at(id).get());
        else
            dropped.push_back(id);
    }
    const std::optional<StoredDigests> apartDigests =
        taken.empty() ? std::nullopt : LastSyncView::digestsIn(apart, base.keepsFileSections());
    for (const BufferedCard* card : taken) {
        base.addCard(*card);
        // The digests follow the card, since those held for its former version no longer describe
        // it.
        if (digests)
            digests->takeFrom(apartDigests, card->getCardId());
    }
    for (const int64_t id : dropped)
        base.removeCard(id);
    return true;
}

} // namespace Sync
