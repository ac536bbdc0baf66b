// The check of every card of a wallet.
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/RecordText.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/WalletDbCommon.h"

#include <string>

namespace DBWallet {

namespace {

// The names of the category and of those above it, from the top, joined by "/"; empty when the
// category cannot be found.
std::wstring categoryPath(WalletDatabase& wallet, uint64_t id)
{
    Category* category = nullptr;
    if (id == 0 || wallet.getCategory(id, category) != RESULT_OK)
        return std::wstring();
    std::wstring path;
    for (; category; category = category->getParent())
        path = path.empty() ? category->getName() : category->getName() + L"/" + path;
    return path;
}

// Lists every card that fails the card check; never stops the listing.
class invalidCardLister : public DDCardRecLister {
public:
    invalidCardLister(WalletDatabase& wallet, WalletDatabase::InvalidCardList& invalid)
        : m_wallet(wallet), m_invalid(invalid)
    {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        DDCardRec copy;
        uint16_t badField = 0;
        uint32_t result = copy.DupRecord(card.GetRecord());
        if (result == RESULT_OK)
            result = copy.ValidateCard(m_wallet, true, false, badField);
        if (result == RESULT_OK)
            return RESULT_OK;
        const uint64_t parentId = card.LongLongFieldValue(DDCardRec::PARENT_ID);
        std::wstring name = recordText(card, DDCardRec::NAME);
        if (name.empty())
            name = L"<no name>";
        const std::wstring path = categoryPath(m_wallet, parentId);
        m_invalid.append(WalletDatabase::InvalidCardInfo(card.LongLongFieldValue(DDCardRec::CARD_ID), parentId, result,
                                                         name.c_str(), badField, path.c_str()));
        return RESULT_OK;
    }

private:
    WalletDatabase& m_wallet;
    WalletDatabase::InvalidCardList& m_invalid;
};

} // namespace

uint32_t WalletDbCommon::validateCards(InvalidCardList& invalidCards)
{
    invalidCards.clear();
    invalidCardLister lister(*this, invalidCards);
    return forEachCard(lister, false);
}

} // namespace DBWallet
