#pragma once
#include "walletdb/DDCardRecLister.h"

#include <cstdint>

namespace DBWallet {

// Marks the top-level categories that hold cards: for each card whose parent is the id of
// top-level category i, flag i is set. It never stops the listing.
class CatChildChecker : public DDCardRecLister {
public:
    CatChildChecker(uint8_t* flags, const uint64_t* ids, uint32_t count) : m_flags(flags), m_ids(ids), m_count(count) {}
    [[nodiscard]] uint32_t listCard(uint32_t index, DDCardRec& card) override;

private:
    uint8_t* m_flags;
    const uint64_t* m_ids;
    uint32_t m_count;
};

} // namespace DBWallet
