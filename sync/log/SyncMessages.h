#pragma once
#include <cstdint>

namespace Sync {

constexpr uint32_t kFirstSyncMessageId = 2;
constexpr uint32_t kLastSyncMessageId = 237;

// The wide text of a numbered sync message, converted once and kept for the process; ids that
// have no text give "Unknown string resource ID.".
const wchar_t* getSyncMessageText(uint32_t stringId);

} // namespace Sync
