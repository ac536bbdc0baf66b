#include "base/posix/PosixResourceSystem.h"

#include "base/posix/StringTable.h"

#include <cwchar>

namespace platformlibposix {

namespace {

QString localizedText(const wchar_t* key)
{
    const QString name = QString::fromWCharArray(key ? key : L"");
    for (const QString& table : {QStringLiteral("DBWallet"), QStringLiteral("Sync")}) {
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
    const std::wstring text = localizedText(key).toStdWString();
    const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return count > 0;
}

uint32_t PosixResourceSystem::getStringLength(const wchar_t* key)
{
    return static_cast<uint32_t>(localizedText(key).size());
}

} // namespace platformlibposix
