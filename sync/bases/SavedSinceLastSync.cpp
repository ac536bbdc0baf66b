#include "sync/bases/SavedSinceLastSync.h"

#include "sync/contents/BufferedCard.h"
#include "sync/contents/SyncTypes.h"
#include "sync/views/WalletView.h"

#include <tuple>
#include <utility>

namespace Sync {

bool sidesAlike(WalletView& local, WalletView& remote, int64_t id)
{
    BufferedCard a, b;
    local.getCard(id, a);
    remote.getCard(id, b);
    return BufferedCard::cardsEqual(a, b);
}
bool heldAsCopy(WalletView& side, WalletView& other, WalletView& base, const BufferedCard& card)
{
    const uint16_t* name = card.findField(BufferedCard::NAME);
    const CardIndex& sideIndex = side.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const int64_t id : cardIdsOf(other.cardIndex())) {
        if (sideIndex.count(id) || baseIndex.count(id))
            continue;
        BufferedCard copy;
        other.getCard(id, copy);
        if (name)
            copy.setFieldFrom(name);
        else
            copy.deleteField(BufferedCard::NAME);
        if (BufferedCard::cardsEqual(copy, card))
            return true;
    }
    return false;
}
Resaved resavedSinceLastSync(WalletView& local, WalletView& remote, WalletView& base,
                             const std::optional<StoredDigests>& digests)
{
    Resaved resaved;
    if (!digests)
        return resaved;
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [side, ids, saved, ofSide, ofOther] :
         {std::tuple{&local, &resaved.cards.local, &resaved.cards.savedLocal, &StoredDigests::Pair::local,
                     &StoredDigests::Pair::remote},
          std::tuple{&remote, &resaved.cards.remote, &resaved.cards.savedRemote, &StoredDigests::Pair::remote,
                     &StoredDigests::Pair::local}})
        for (const int64_t id : cardIdsOf(side->cardIndex())) {
            const StoredDigests::Pair* recorded = baseIndex.count(id) ? digests->find(id) : nullptr;
            const DBWallet::DDCardRec* record = recorded ? side->unchangedStoredRecord(id) : nullptr;
            const uint32_t digest = record ? StoredDigests::of(*record) : 0;
            if (!record || digest == recorded->*ofSide)
                continue;
            // The other side holds the same save: it was carried there. Not where the sides' values
            // differ: a merge changed on one of them a value the digest leaves out (the name), and that
            // side's card is as saved since as the other's (a copied home's set-back carried by its sync).
            const DBWallet::DDCardRec* other = (side == &local ? remote : local).unchangedStoredRecord(id);
            if (other && StoredDigests::of(*other) == digest && sidesAlike(local, remote, id))
                continue;
            BufferedCard card;
            side->getCard(id, card);
            // The last sync wrote this save on the other side, which holds it still (renamed there since,
            // or kept by a merge there as one of two versions, in a copy): already merged, not this side's
            // change again.
            if (digest == recorded->*ofOther && ((other && StoredDigests::of(*other) == digest) ||
                                                 heldAsCopy(*side, side == &local ? remote : local, base, card)))
                continue;
            saved->push_back(id);
            BufferedCard baseCard;
            loadBaseCard(base, id, baseCard);
            if (!BufferedCard::cardsEqual(card, baseCard))
                continue;
            ids->push_back(id);
            for (const auto& [view, into] : {std::pair{&local, &resaved.read[0]}, std::pair{&remote, &resaved.read[1]}})
                if (const DBWallet::DDCardRec* held = view->unchangedStoredRecord(id))
                    into->emplace(id, StoredDigests::of(*held));
        }
    return resaved;
}
std::optional<StoredDigests> digestsOfCopy(WalletView& remote)
{
    std::map<int64_t, uint32_t> held;
    for (const int64_t id : cardIdsOf(remote.cardIndex()))
        if (const DBWallet::DDCardRec* record = remote.unchangedStoredRecord(id))
            held.emplace(id, StoredDigests::of(*record));
    return StoredDigests::ofSides(held, held);
}
std::optional<StoredDigests> digestsAfterSync(WalletView& local, WalletView& remote, const Resaved& resaved,
                                              const std::optional<StoredDigests>& recorded)
{
    const std::map<int64_t, uint32_t> written[2] = {local.storedDigests(), remote.storedDigests()};
    std::optional<StoredDigests> digests = StoredDigests::ofSides(written[0], written[1]);
    if (!digests || !recorded)
        return digests;
    auto unchanged = [&](int side, int64_t id) {
        const auto now = written[side].find(id);
        const auto read = resaved.read[side].find(id);
        return now != written[side].end() && read != resaved.read[side].end() && now->second == read->second;
    };
    for (int side = 0; side < 2; ++side)
        for (const int64_t id : side == 0 ? resaved.cards.local : resaved.cards.remote)
            if (unchanged(side, id))
                digests->keepRecorded(*recorded, id, side == 0);
    return digests;
}

} // namespace Sync
