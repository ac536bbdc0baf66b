#pragma once
#include <QString>

#include <cstdint>

namespace DBWallet {
class DDRecord;
}

// Text fields of card records as the model reads and writes them.
namespace CardRecordText {

// The field's text as stored (line ends unchanged); null when the field is absent.
QString read(const DBWallet::DDRecord& record, uint16_t id);
// As read, with line ends turned into LF.
QString readLines(const DBWallet::DDRecord& record, uint16_t id);
// The same for the text field whose payload starts at word `position` of the record.
QString readLinesAt(const DBWallet::DDRecord& record, uint32_t position);
// At most 255 characters, as names are read.
QString readName(const DBWallet::DDRecord& record, uint16_t id);
// Stores the text with CR LF line ends; a null or empty text deletes the field.
[[nodiscard]] uint32_t write(DBWallet::DDRecord& record, uint16_t id, const QString& text);

} // namespace CardRecordText
