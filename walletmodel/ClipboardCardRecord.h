#pragma once
#include <QByteArray>

#include <cstdint>
#include <vector>

namespace DBWallet {
class DDRecord;
}

// A card record as the clipboard carries it: its 16-bit words, little-endian, word 0 the count.
// Any program may put bytes under the card type, so they are checked before they become a record.
namespace ClipboardCardRecord {

QByteArray toBytes(const DBWallet::DDRecord& record);

// The record's words when the bytes are a sound plain record: an even count of bytes; word 0
// the number of words, at most the largest record; every field of a known type and inside the
// record (texts terminated, binary length words at least 1); no encrypted part. False, with
// the words empty, for anything else.
bool fromBytes(const QByteArray& bytes, std::vector<uint16_t>& words);

} // namespace ClipboardCardRecord
