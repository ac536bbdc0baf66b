/*
 * Looks up message texts by key in two string tables and copies them, or reports their length,
 * both through the same lookup.
 */
#include "base/posix/PosixResourceSystem.h"

#include "base/QtStrings.h"
#include "base/WideText.h"
#include "base/posix/StringTable.h"

namespace platformlibposix {

namespace {

QString localizedText(const wchar_t* key)
{
    const QString name = wideToQString(key ? key : L"");
    for (const QString& table : {QStringLiteral("DBWallet"), QStringLiteral("Sync")}) {
        // Tests for null, not empty: an empty text that a table holds counts as found and ends the
        // search, and loadString then returns false.
        const QString text = StringTable::named(table).text(name);
        if (!text.isNull())
            return text;
    }
    return name;
}

} // namespace

bool PosixResourceSystem::loadString(const wchar_t* key, wchar_t* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    boundedWcsCopy(buffer, static_cast<unsigned long>(size), localizedText(key).toStdWString().c_str());
    return buffer[0] != 0;
}

uint32_t PosixResourceSystem::getStringLength(const wchar_t* key)
{
    return static_cast<uint32_t>(localizedText(key).size());
}

} // namespace platformlibposix
