#pragma once
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// The dates of card fields: a point in time as a 64-bit count of 100-nanosecond units since
// 1 January 1601 (UTC), stored as the high and the low 32 bits in decimal, joined by a colon.
namespace FieldDate {

// The count at 1 January 1970.
inline constexpr uint64_t kUnixEpoch = 116444736000000000ull;
inline constexpr uint64_t kUnitsPerSecond = 10000000ull;

// The count of a stored value; none when it has fewer than two parts.
std::optional<uint64_t> parse(const QString& value);
QString format(uint64_t count);

// Whole seconds since 1970, the quotient cut toward zero.
int64_t toSecondsSince1970(uint64_t count);
// Seconds before 1601 give 0.
uint64_t fromSecondsSince1970(int64_t seconds);

QDateTime toDateTime(uint64_t count);
// The date's whole seconds (cut toward zero) as a count.
uint64_t fromDateTime(const QDateTime& date);

} // namespace FieldDate
