/*
 * Converts between the stored "high:low" text, the 64-bit count, Unix seconds and QDateTime. The
 * QDateTime functions go through the seconds functions, so fractions of a second are lost there.
 */
#include "walletmodel/FieldDate.h"

#include <cstdint>

namespace FieldDate {

std::optional<uint64_t> parse(const QString& value)
{
    // "1:5" gives 4294967301. Parts after the second are ignored, and a part that is not a number
    // counts as 0.
    const QStringList parts = value.split(u':');
    if (parts.size() < 2)
        return std::nullopt;
    const uint64_t high = parts[0].toULongLong();
    const uint64_t low = parts[1].toULongLong();
    return (high << 32) + low;
}

QString format(uint64_t count) { return QString::number(count >> 32) + u':' + QString::number(count & 0xFFFFFFFFu); }

int64_t toSecondsSince1970(uint64_t count)
{
    if (count >= kUnixEpoch)
        return int64_t((count - kUnixEpoch) / kUnitsPerSecond);
    // Subtracting in this order keeps the unsigned difference from wrapping; 15000000 units before
    // 1970 give -1.
    return -int64_t((kUnixEpoch - count) / kUnitsPerSecond);
}

uint64_t fromSecondsSince1970(int64_t seconds)
{
    constexpr int64_t earliest = -int64_t(kUnixEpoch / kUnitsPerSecond); // kUnixEpoch is whole seconds
    constexpr uint64_t latest = UINT64_MAX / kUnitsPerSecond;
    if (seconds < earliest)
        return 0;
    // Unsigned arithmetic gives the right distance for negative seconds too: 0 becomes
    // 11644473600.
    const uint64_t since1601 = uint64_t(seconds) - uint64_t(earliest);
    // Capped at the last whole second, because the product would otherwise overflow 64 bits.
    return since1601 > latest ? latest * kUnitsPerSecond : since1601 * kUnitsPerSecond;
}

QDateTime toDateTime(uint64_t count) { return QDateTime::fromSecsSinceEpoch(toSecondsSince1970(count), Qt::UTC); }

uint64_t fromDateTime(const QDateTime& date) { return fromSecondsSince1970(date.toSecsSinceEpoch()); }

} // namespace FieldDate
