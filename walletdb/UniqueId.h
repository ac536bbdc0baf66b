#pragma once
#include <cstdint>

namespace DBWallet {

// A new 64-bit identifier for a card, category, key record or any other object stored under
// an identity; see UniqueIdGenerator for its layout. Never fails.
uint64_t newUniqueId();
// The same, for callers outside the database engine.
uint64_t newUniqueIdThunk();

} // namespace DBWallet
