/*
 * Sets the flag of each listed id that a card names as its parent; flags are never cleared here,
 * so they must start at 0.
 */
#include "walletdb/CatChildChecker.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

uint32_t CatChildChecker::listCard(uint32_t, DDCardRec& card)
{
    const uint64_t parent = card.LongLongFieldValue(DDCardRec::PARENT_ID);
    if (parent == 0)
        return RESULT_OK;
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_ids[i] == parent)
            m_flags[i] = 1;
    return RESULT_OK;
}

} // namespace DBWallet
