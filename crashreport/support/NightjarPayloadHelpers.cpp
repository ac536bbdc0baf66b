/*
 * Small conversions for payload fields, each without state: a thermal state number to its name,
 * and bytes to a C string.
 */
#include "crashreport/support/NightjarPayloadHelpers.h"

#include <cstdlib>
#include <cstring>

bool NightjarDisableFileProtection(const QString&) { return true; }

std::optional<QString> NightjarThermalStateName(long long thermalState)
{
    switch (thermalState) {
    case 0: return QStringLiteral("nominal");
    case 1: return QStringLiteral("fair");
    case 2: return QStringLiteral("serious");
    case 3: return QStringLiteral("critical");
    default: return std::nullopt;
    }
}

char* NightjarCStringCopyFromData(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    // One byte more than the data, for the terminator: "ab" takes three bytes and copy[2] becomes
    // NUL. Bytes that are NUL themselves are copied as they are.
    auto* copy = static_cast<char*>(malloc(size_t(data.size()) + 1));
    if (!copy)
        return nullptr;
    memcpy(copy, data.constData(), size_t(data.size()));
    copy[data.size()] = '\0';
    return copy;
}
