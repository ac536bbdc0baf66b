/*
 * Moves text between card records and the model's strings. Reads find a field by its identifier,
 * convert its units and, in the line-reading variants, turn the line ends into the model's form;
 * write does the reverse. A null result means the field is absent, while a present but empty field
 * gives an empty string that is not null.
 */
#include "walletmodel/CardRecordText.h"

#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "walletdb/DDRecord.h"
#include "walletdb/RecordText.h"
#include "walletmodel/RecordLineEnds.h"

namespace CardRecordText {

namespace {

// Room for 255 characters and the closing zero.
constexpr size_t kNameSize = 256;

QString readAt(const DBWallet::DDRecord& record, uint32_t position)
{
    // Card fields hold secrets: the wide copy is wiped once converted.
    std::wstring text = DBWallet::textOfUnits(record.GetRecord() + position, record.GetLength() - position);
    // Passing c_str ends the value at the first zero unit, although the units were taken up to the
    // record's end.
    const QString value = wideToQString(text.c_str());
    cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    return value.isNull() ? QString("") : value;
}

} // namespace

QString read(const DBWallet::DDRecord& record, uint16_t id)
{
    // Position 0 means that the field was not found.
    const uint32_t position = record.FindField(id);
    return position ? readAt(record, position) : QString();
}

QString readLinesAt(const DBWallet::DDRecord& record, uint32_t position)
{
    QString stored = readAt(record, position);
    const QString lines = RecordLineEnds::toModel(stored);
    wipeString(stored);
    return lines;
}

QString readLines(const DBWallet::DDRecord& record, uint16_t id)
{
    const uint32_t position = record.FindField(id);
    return position ? readLinesAt(record, position) : QString();
}

QString readName(const DBWallet::DDRecord& record, uint16_t id)
{
    wchar_t name[kNameSize] = {};
    if (!record.GetCharField(id, name, kNameSize))
        return QString();
    return QString::fromWCharArray(name);
}

uint32_t write(DBWallet::DDRecord& record, uint16_t id, const QString& text)
{
    if (text.isEmpty())
        return record.DeleteField(id);
    const QString stored = RecordLineEnds::toRecord(text);
    // The pointer leads into stored, which must therefore live until this call returns.
    return record.SetChar16Field(id, reinterpret_cast<const char16_t*>(stored.utf16()));
}

} // namespace CardRecordText
