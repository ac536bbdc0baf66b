#include "sync/HeldVersions.h"

#include "sync/AttachedFileManager.h"
#include "sync/CardMerge.h"
#include "sync/WalletView.h"

namespace Sync {

HeldVersions::HeldVersions(WalletView& base)
{
    // Read through a file manager of its own: the pair's takes each file from the first wallet it
    // meets it in, which must be one of the sides, and a card that carries a file is never based
    // anew (its file ids would be another manager's).
    AttachedFileManager own;
    struct HandedBack {
        WalletView& view;
        AttachedFileManager* files;
        ~HandedBack() { view.setAttachedFiles(files); }
    } handedBack{base, base.attachedFiles()};
    base.setAttachedFiles(&own);
    for (const auto& [id, info] : base.cardIndex()) {
        BufferedCard card;
        base.getCardIfPresent(id, card);
        if (card.findField(BufferedCard::CARD_ID) && !card.GetFieldPtr(DBWallet::DDCardRec::PICTURE_PATH) &&
            !card.GetFieldPtr(DBWallet::DDCardRec::ATTACHMENT_PATH))
            m_cards.emplace(id, std::make_unique<BufferedCard>(card, false, false));
    }
}

int HeldVersions::baseCopyOn(WalletView& earlier, WalletView& remote) const
{
    int taken = 0;
    for (const auto& [id, info] : remote.cardIndex()) {
        const auto held = m_cards.find(id);
        if (held == m_cards.end())
            continue;
        BufferedCard copy;
        remote.getCard(id, copy);
        if (copy.hasFileIds() || !BufferedCard::cardsEqual(copy, *held->second))
            continue;
        BufferedCard base;
        loadBaseCard(earlier, id, base);
        if (base.findField(BufferedCard::CARD_ID) && BufferedCard::cardsEqual(base, *held->second))
            continue;
        earlier.addCard(*held->second);
        ++taken;
    }
    return taken;
}

} // namespace Sync
