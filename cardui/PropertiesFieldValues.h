#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Typed field values as the properties editor shows and reads them: dates in the locale's short
// date style (with a two-digit year also with four digits), no time, in UTC; numbers in the
// locale's decimal style.
namespace PropertiesFieldValues {

constexpr uint32_t kNumericType = 10;
constexpr uint32_t kDateType = 11;

// A date's text as the editor reads it; none unless the whole text is a date.
std::optional<QDateTime> parseDate(const QString& text);
// The date written in each form the parser takes, the locale's short form first.
QStringList acceptedDateExamples(const QDate& date);
// Valid when empty, or when a number (type 10) or date (type 11) parser takes the whole text;
// other types are never checked.
bool isValidValue(uint32_t fieldType, const QString& text);
// The alert of an invalid value: message and informative text.
QString invalidValueMessage(uint32_t fieldType);
QString invalidValueInformation(uint32_t fieldType);

} // namespace PropertiesFieldValues
