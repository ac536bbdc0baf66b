/*
 * Converts the numbered messages on first use into one static table and then hands out pointers
 * into it, which callers need not free.
 */
#include "sync/log/SyncMessages.h"

#include "base/UnicodeConversions.h"
#include "sync/log/SyncMessageTable.h"

#include <array>
#include <string>

namespace Sync {

namespace {

constexpr const wchar_t* kUnknownText = L"Unknown string resource ID.";

using WideTable = std::array<std::wstring, kLastSyncMessageId - kFirstSyncMessageId + 1>;

const WideTable& wideTexts()
{
    static const WideTable table = [] {
        WideTable texts;
        texts.fill(kUnknownText);
        // The id becomes the slot without a check, 2 going to slot 0 and 237 to slot 235, so table
        // ids must stay in that range.
        for (size_t i = 0; i < kNumberedTextCount; ++i)
            texts[kNumberedTexts[i].id - kFirstSyncMessageId] = utf8ToWString(kNumberedTexts[i].text);
        return texts;
    }();
    return table;
}

} // namespace

const wchar_t* getSyncMessageText(uint32_t stringId)
{
    if (stringId < kFirstSyncMessageId || stringId > kLastSyncMessageId)
        return kUnknownText;
    return wideTexts()[stringId - kFirstSyncMessageId].c_str();
}

} // namespace Sync
