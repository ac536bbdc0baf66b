/*
 * Finds a text field in a record and widens its UTF-16 units one by one, stopping at a 0 unit or
 * at the record's end.
 */
#include "walletdb/RecordText.h"

#include "walletdb/DDRecord.h"

namespace DBWallet {

std::wstring recordText(const DDRecord& record, uint16_t id)
{
    const uint32_t position = record.FindField(id);
    if (!position)
        return std::wstring();
    return textOfUnits(record.GetRecord() + position, record.GetLength() - position);
}

std::wstring textOfUnits(const uint16_t* units, uint32_t available)
{
    std::wstring text;
    for (uint32_t i = 0; i < available && units[i] != 0; ++i) {
        char32_t c = units[i];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the increment skips the low half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < available && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        text += wchar_t(c);
    }
    return text;
}

} // namespace DBWallet
