/*
 * Records a failed card: after 30 failures the count is 30, the list 25.
 */
#include "walletdb/ProgressReporter.h"

namespace DBWallet {

void ProgressReporter::cardFailed(uint64_t cardId, uint32_t result)
{
    ++m_failureCount;
    if (m_failures.size() < MAX_FAILURES_KEPT)
        m_failures.push_back({cardId, result});
}

} // namespace DBWallet
