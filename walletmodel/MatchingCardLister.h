#pragma once
#include "walletdb/DDCardRecLister.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Lists the identifiers of the cards that match: of one category (0: any), named as given
// (none: any name; compared without regard to case), leaving out one card (0: none) and, when
// asked, the shortcuts. Handed to the wallet's card listing.
class MatchingCardLister : public DBWallet::DDCardRecLister {
public:
    MatchingCardLister(const wchar_t* name, uint64_t categoryId, uint64_t excludedCardId, bool skipShortcuts);

    [[nodiscard]] uint32_t listCard(uint32_t index, DBWallet::DDCardRec& card) override;

    bool found() const { return m_found; }
    // In listing order.
    const std::vector<uint64_t>& cardIds() const { return m_cardIds; }
    [[nodiscard]] uint32_t count() const { return uint32_t(m_cardIds.size()); }

private:
    std::optional<std::wstring> m_name;
    uint64_t m_categoryId;
    uint64_t m_excludedCardId;
    bool m_skipShortcuts;
    bool m_found = false;
    std::vector<uint64_t> m_cardIds;
};
