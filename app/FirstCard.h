#pragma once
#include <cstdint>

class WalletDatabaseFile;

// The identifier of the first card of the category (0: the whole wallet), or 0 when there is
// none: a card directly in a category wins over the cards of its subcategories, which are
// searched depth first, in order.
uint64_t firstCardInCategory(const WalletDatabaseFile& wallet, uint64_t categoryId);
