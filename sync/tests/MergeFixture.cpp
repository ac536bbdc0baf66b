/*
 * Builds wallets from plain specs, runs the merge steps on them in a fixed order and turns the
 * result into maps that tests can compare by value. A Trio fills its local, remote and base views
 * through load() and makeCard(). merge() works on those same views, so cardsOf() and
 * categoriesOf() show the state before or after it, depending on when they are called.
 */
#include "MergeFixture.h"

#include <gtest/gtest.h>

using DBWallet::DDCardRec;

namespace mergetest {

std::unique_ptr<Sync::BufferedCard> makeCard(const CardSpec& spec)
{
    DDCardRec record;
    if (spec.shortcutTo) {
        EXPECT_EQ(record.CreateShortcut(spec.name.c_str(), uint64_t(spec.category), uint64_t(spec.shortcutTo)), 0u);
        // CreateShortcut is given the category and the source card but not the shortcut's own id,
        // which is therefore set separately.
        EXPECT_EQ(record.SetLongLongField(DDCardRec::CARD_ID, uint64_t(spec.id)), 0u);
    } else {
        EXPECT_EQ(record.CreateCard(spec.name.c_str(), uint64_t(spec.category), 1, uint64_t(spec.id)), 0u);
    }
    record.setReadable(true);
    for (const auto& [id, text] : spec.fields)
        EXPECT_EQ(record.SetCharField(id, text.c_str()), 0u);
    auto card = std::make_unique<Sync::BufferedCard>(nullptr, record, nullptr, false);
    for (const auto& [id, value] : spec.shorts)
        EXPECT_EQ(card->PutShortField(id, value), 0u);
    // Comes after the last field is written, so that the hash belongs to the finished card.
    EXPECT_EQ(card->UpdateProtectedHash(), 0u);
    return card;
}

void load(synctesting::MemoryWalletView& side, const WalletSpec& spec)
{
    for (const CategorySpec& category : spec.categories) {
        Sync::CategoryEntry& entry = side.categories[category.id];
        entry.category.setId(uint64_t(category.id));
        entry.category.setName(category.name.c_str());
        entry.category.setIconNumber(category.icon);
        entry.parentId = category.parent;
    }
    for (const CardSpec& card : spec.cards)
        side.putCard(*makeCard(card));
    side.open(Sync::kOpenReadWrite);
}

std::map<int64_t, CardView> cardsOf(synctesting::MemoryWalletView& side)
{
    std::map<int64_t, CardView> cards;
    for (const auto& [id, info] : side.cardIndex()) {
        Sync::BufferedCard card;
        side.getCard(id, card);
        CardView& view = cards[id];
        view.category = card.getCategoryId();
        view.name = card.getName();
        view.shortcutTo = static_cast<int64_t>(card.GetShortcutSourceId());
        for (uint16_t field : card.listSyncedFields(true)) {
            if (DDCardRec::fieldType(field) == DDCardRec::TYPE_TEXT && field != DDCardRec::NAME) {
                wchar_t text[256] = {};
                card.GetCharField(field, text, 256);
                view.fields[field] = text;
            }
            // Other short fields stay out of the view, so cards that differ only in those compare
            // equal.
            if (field == Sync::BufferedCard::PICTURE_ID || field == Sync::BufferedCard::ATTACHMENT_ID)
                view.shorts[field] = card.ShortFieldValue(field);
        }
    }
    return cards;
}

std::map<int64_t, std::pair<std::wstring, int64_t>> categoriesOf(synctesting::MemoryWalletView& side)
{
    std::map<int64_t, std::pair<std::wstring, int64_t>> categories;
    for (const auto& [id, entry] : side.categories)
        categories[id] = {entry.category.getName(), entry.parentId};
    return categories;
}

Trio::Trio(const WalletSpec& localSpec, const WalletSpec& remoteSpec, const WalletSpec& baseSpec)
{
    // Set before load(), which opens the view.
    base.lastSyncCopy = true;
    load(local, localSpec);
    load(remote, remoteSpec);
    load(base, baseSpec);
    local.setLog(&log);
    remote.setLog(&log);
    base.setLog(&log);
}

bool Trio::merge()
{
    // Both snapshots must be taken before the merge changes the categories;
    // restoreMissingCategories works from them.
    local.getCategories(localBefore);
    remote.getCategories(remoteBefore);
    // Categories go first, since the categoryIdMap passed here is handed on to mergeCards.
    Sync::mergeCategories(local, remote, base, categoryIdMap);
    const bool keptTwice = Sync::mergeCards(local, remote, base, log, afterCommit, categoryIdMap, copies);
    Sync::restoreMissingCategories(local, remote, base, localBefore, remoteBefore);
    Sync::restoreShortcutSources(local, remote, base);
    afterCommit.committed(local);
    afterCommit.committed(remote);
    return keptTwice;
}

} // namespace mergetest
