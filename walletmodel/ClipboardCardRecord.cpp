/*
 * Turns a card record into clipboard bytes and back. Reading checks the size, puts the words
 * together and then walks the fields from word 1, each one's length leading to the next, until the
 * walk ends exactly at the record's end. The caller's words are filled only when the whole walk
 * succeeds.
 */
#include "walletmodel/ClipboardCardRecord.h"

#include "walletdb/DDRecord.h"

namespace {

using DBWallet::DDRecord;

// The words the field at `position` takes, id included; 0 when it is of no known type, runs
// past the end, or hides an encrypted part.
uint32_t fieldLength(const std::vector<uint16_t>& words, uint32_t position)
{
    const auto size = uint32_t(words.size());
    const uint16_t id = words[position];
    uint32_t length = 0;
    switch (DDRecord::fieldType(id)) {
    case DDRecord::TYPE_SHORT: length = 2; break;
    case DDRecord::TYPE_DELIMITER:
        if (position + 1 < size && (words[position + 1] & DDRecord::DELIMITER_OPAQUE))
            return 0;
        length = 2;
        break;
    case DDRecord::TYPE_LONG: length = 3; break;
    case DDRecord::TYPE_INT64: length = 5; break;
    case DDRecord::TYPE_TEXT:
        // Counts the id, the characters and the closing zero: a two-character text at position 1
        // has its zero at 4 and takes 4 - 1 + 1 = 4 words.
        for (uint32_t unit = position + 1; unit < size; ++unit)
            if (words[unit] == 0)
                return unit - position + 1;
        return 0;
    case DDRecord::TYPE_BINARY:
        if (position + 1 >= size || words[position + 1] == 0)
            return 0;
        // The length word counts itself and the data but not the id, so a value of 3 makes 4
        // words.
        length = uint32_t(words[position + 1]) + 1;
        break;
    default: return 0;
    }
    return position + length <= size ? length : 0;
}

bool isSoundRecord(const std::vector<uint16_t>& words)
{
    if (words.empty() || words[0] != words.size() || words.size() > DDRecord::MAX_WORDS)
        return false;
    for (uint32_t position = 1; position < words.size();) {
        if (words[position] == 0)
            return false;
        const uint32_t length = fieldLength(words, position);
        // A length of 0 would also keep the loop at the same position for good.
        if (length == 0)
            return false;
        position += length;
    }
    return true;
}

} // namespace

namespace ClipboardCardRecord {

QByteArray toBytes(const DBWallet::DDRecord& record)
{
    const uint16_t* words = record.GetRecord();
    QByteArray bytes;
    bytes.reserve(qsizetype(record.GetLength()) * 2);
    for (uint32_t i = 0; i < record.GetLength(); ++i) {
        // Low byte first, whatever the machine's byte order: 0x1234 becomes 0x34, 0x12.
        bytes.append(char(words[i] & 0xFF));
        bytes.append(char(words[i] >> 8));
    }
    return bytes;
}

bool fromBytes(const QByteArray& bytes, std::vector<uint16_t>& words)
{
    words.clear();
    if (bytes.size() % 2 != 0 || bytes.size() / 2 > qsizetype(DDRecord::MAX_WORDS))
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::vector<uint16_t> read(size_t(bytes.size() / 2));
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
    if (!isSoundRecord(read))
        return false;
    words = std::move(read);
    return true;
}

} // namespace ClipboardCardRecord
