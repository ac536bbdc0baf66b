/*
 * Filters the cards a wallet listing hands over one at a time and collects the identifiers of
 * those that pass. The cheap tests on identifiers come first, and the name is read only for cards
 * that survive them.
 */
#include "walletmodel/MatchingCardLister.h"

#include "base/NoCaseCompare.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace {

constexpr size_t kNameSize = 256;

} // namespace

MatchingCardLister::MatchingCardLister(const wchar_t* name, uint64_t categoryId, uint64_t excludedCardId,
                                       bool skipShortcuts)
    : m_categoryId(categoryId), m_excludedCardId(excludedCardId), m_skipShortcuts(skipShortcuts)
{
    // A null name leaves m_name unset, which matches any name; an empty name is still compared.
    if (name)
        m_name = name;
}

uint32_t MatchingCardLister::listCard(uint32_t, DBWallet::DDCardRec& card)
{
    using DBWallet::DDCardRec;
    const uint64_t cardId = card.LongLongFieldValue(DDCardRec::CARD_ID);
    // A rejected card also returns RESULT_OK, so the listing goes on to the next one.
    if ((m_skipShortcuts && card.IsShortcut()) || (m_excludedCardId != 0 && cardId == m_excludedCardId) ||
        (m_categoryId != 0 && card.LongLongFieldValue(DDCardRec::PARENT_ID) != m_categoryId))
        return DBWallet::RESULT_OK;
    if (m_name) {
        wchar_t name[kNameSize] = {};
        card.GetCharField(DDCardRec::NAME, name, kNameSize);
        if (wcsCompareNoCase(name, m_name->c_str()) != 0)
            return DBWallet::RESULT_OK;
    }
    m_cardIds.push_back(cardId);
    m_found = true;
    return DBWallet::RESULT_OK;
}
