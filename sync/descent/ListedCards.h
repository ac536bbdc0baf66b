#pragma once

#include <cstddef>

namespace Sync {

// The most cards whose records' digests a sync writes down: a write's own list (WriteDigests) and
// the last-sync copy's (StoredDigests). A wallet with more keeps neither, and its merges go on
// without them. The lists' readers refuse longer ones.
constexpr size_t kMaxListedCards = 4096;

// kMaxListedCards, or less where a test set it.
size_t listedCardLimit();

// Test support, never called by the program: no list is written past this many cards (at most
// kMaxListedCards), so a test takes the path of a wallet too large to list with a few dozen cards
// in place of thousands; 0 goes back to kMaxListedCards.
void setListedCardLimitForTesting(size_t cards);

} // namespace Sync
