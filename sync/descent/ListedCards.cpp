/*
 * Keeps one process-wide override that can lower the card limit, never raise it.
 */
#include "sync/descent/ListedCards.h"

#include <algorithm>

namespace Sync {

namespace {

size_t g_testingLimit = 0;

} // namespace

// An override of 5000 still gives 4096.
size_t listedCardLimit() { return g_testingLimit ? std::min(g_testingLimit, kMaxListedCards) : kMaxListedCards; }

void setListedCardLimitForTesting(size_t cards) { g_testingLimit = cards; }

} // namespace Sync
