/*
 * Runs the conversion in two committed stages: first the icons of the top-level categories, then
 * the names in the category "All". A failure in the first stage ends the conversion, while the
 * second passes over cards it cannot handle. CardRenamer takes the cards one by one, remembers
 * those it has done, and gives each card's final name to its shortcuts before it goes on to the
 * next.
 */
#include "walletmodel/ConvertKpoWallet.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/MatchingCardLister.h"
#include "walletmodel/OrphanedShortcutLister.h"

#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using DBWallet::DDCardRec;

// The sibling product writes format versions from 4 on.
constexpr uint32_t kSiblingMinimumVersion = 4;
// Includes the terminating zero, so a name has at most 255 characters.
constexpr size_t kCardNameCapacity = 256;

uint32_t setTopLevelIcons(DBWallet::Wallet& wallet)
{
    DBWallet::CategoryList* topLevel = wallet.getCategoryTree();
    if (!topLevel)
        return DBWallet::RESULT_OK;
    for (DBWallet::Category* category : *topLevel) {
        // The change is made on a copy of the category's values, so that only the icon number
        // differs in what is written.
        DBWallet::Category changed;
        changed.assignValues(*category);
        changed.setIconNumber(1);
        if (uint32_t result = wallet.updateCategory(category->getId(), changed))
            return result;
    }
    return DBWallet::RESULT_OK;
}

// Stores the record under a new name; false when it cannot be read or written.
bool rename(DBWallet::Wallet& wallet, uint64_t cardId, const std::wstring& name)
{
    DDCardRec stored, renamed;
    return wallet.getCard(cardId, stored) == DBWallet::RESULT_OK &&
           renamed.DupRecord(stored.GetRecord()) == DBWallet::RESULT_OK &&
           renamed.SetCharField(DDCardRec::NAME, name.c_str()) == DBWallet::RESULT_OK &&
           wallet.updateCard(cardId, renamed, true) == DBWallet::RESULT_OK;
}

class CardRenamer {
public:
    CardRenamer(DBWallet::Wallet& wallet, uint64_t categoryId) : m_wallet(wallet), m_categoryId(categoryId) {}

    void renameCards()
    {
        MatchingCardLister cards(nullptr, m_categoryId, 0, true);
        // The identifiers are collected first and the cards rewritten only afterwards, outside the
        // enumeration.
        if (m_wallet.forEachCard(cards, false) != DBWallet::RESULT_OK)
            return;
        for (const uint64_t cardId : cards.cardIds()) {
            DDCardRec card;
            if (m_wallet.getCard(cardId, card) != DBWallet::RESULT_OK)
                continue;
            wchar_t stored[kCardNameCapacity] = {};
            card.GetCharField(DDCardRec::NAME, stored, kCardNameCapacity);
            std::wstring name = stored;
            const std::wstring unique = uniqueName(cardId, name);
            if (unique != name && rename(m_wallet, cardId, unique))
                name = unique;
            // Recorded even when the rename failed, as the card then still occupies its old name.
            m_handled.push_back(cardId);
            nameShortcuts(cardId, name);
        }
    }

private:
    // Whether another card of the category (shortcuts aside) has the name; with onlyHandled only
    // the cards named before this one count.
    bool isTaken(const std::wstring& name, uint64_t cardId, bool onlyHandled) const
    {
        MatchingCardLister same(name.c_str(), m_categoryId, cardId, true);
        // A failed listing counts as not taken, which also lets the search in uniqueName end.
        if (m_wallet.forEachCard(same, false) != DBWallet::RESULT_OK)
            return false;
        return std::any_of(same.cardIds().begin(), same.cardIds().end(), [&](uint64_t id) {
            return !onlyHandled || std::find(m_handled.begin(), m_handled.end(), id) != m_handled.end();
        });
    }

    // The card keeps its name unless a card named before it has it; otherwise the name followed
    // by " (2)", " (3)" ... that no other card has, shortened so that the number always fits.
    std::wstring uniqueName(uint64_t cardId, const std::wstring& name) const
    {
        // With cards named Visa, Visa and Visa (2), taken in that order, the first keeps its name.
        // The second finds Visa taken, skips Visa (2) because the third card has it, though not
        // yet handled, and becomes Visa (3). The third keeps Visa (2).
        if (!isTaken(name, cardId, true))
            return name;
        for (unsigned n = 2;; ++n) {
            const std::wstring suffix = L" (" + std::to_wstring(n) + L")";
            // The suffix for 2 has 4 characters, so at most 256 - 1 - 4 = 251 of the name are kept
            // and the result has at most 255.
            const std::wstring candidate = name.substr(0, kCardNameCapacity - 1 - suffix.size()) + suffix;
            if (!isTaken(candidate, cardId, false))
                return candidate;
        }
    }

    // Runs for cards that kept their name as well, so shortcuts that differed are brought into
    // line.
    void nameShortcuts(uint64_t cardId, const std::wstring& name)
    {
        DBWallet::OrphanedShortcutLister shortcuts(cardId);
        if (m_wallet.forEachCard(shortcuts, false) != DBWallet::RESULT_OK)
            return;
        for (const uint64_t shortcutId : shortcuts.shortcutIds())
            rename(m_wallet, shortcutId, name);
    }

    DBWallet::Wallet& m_wallet;
    uint64_t m_categoryId;
    std::vector<uint64_t> m_handled;
};

} // namespace

uint32_t convertKpoWallet(const wchar_t* path)
{
    // Opening would make a new wallet where there is none.
    if (!path || !*path || !QFileInfo::exists(wideToQString(path)))
        return DBWallet::DBA_ERR_FILE_DOES_NOT_EXIST;
    DBWallet::Wallet wallet;
    wallet.setMinimumVersion(kSiblingMinimumVersion);
    bool created = false;
    if (uint32_t result = wallet.openFile(path, created, DBWallet::DBAccess::MODE_SHARE_READ, 0))
        return result;

    uint32_t result = setTopLevelIcons(wallet);
    // Committed on its own, so a rollback after the renaming does not take the icons back.
    if (result == DBWallet::RESULT_OK)
        result = wallet.commit();
    if (result != DBWallet::RESULT_OK) {
        wallet.rollback();
        return result;
    }
    DBWallet::Category* all = nullptr;
    // Without a category of this name the renaming is skipped.
    if (wallet.findCategory(L"All", all) == DBWallet::RESULT_OK && all)
        CardRenamer(wallet, all->getId()).renameCards();
    result = wallet.commit();
    if (result != DBWallet::RESULT_OK)
        wallet.rollback();
    wallet.close();
    return result;
}
