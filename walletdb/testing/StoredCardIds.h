#pragma once
#include <cstdint>
#include <string>

namespace walletdbtesting {

// Stores the card under another card's id, as a damaged file or another program may hold it: the
// record is changed in the card table beneath the card operations, which would refuse an id the
// table holds. The card keeps its place in the table. 0, or the engine's code.
uint32_t storeUnderIdOf(const std::wstring& path, uint64_t cardId, uint64_t otherCardId);

} // namespace walletdbtesting
