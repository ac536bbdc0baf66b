#pragma once

#include "base/qt/ErrorObject.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// JSON of the crash reporter's payloads. Dictionaries are QVariantMaps; JSON null is a QVariant
// holding nullptr; an invalid QVariant is "nothing". Texts are UTF-8, written compactly, read
// with the project's parser.

inline const QString NightjarJSONSerializationErrorDomain = QStringLiteral("NJJSONSerializationErrorDomain");
// The parser's error: code 2 of the serialization domain, "Invalid JSON at byte N", and the byte
// offset of the fault in the UTF-8 input under this key.
constexpr int NightjarJSONParseErrorCode = 2;
inline const QString NightjarJSONErrorIndexKey = QStringLiteral("NSJSONSerializationErrorIndex");

using NightjarOptionalError = std::optional<ErrorObject>;

// True for a dictionary of strings, finite numbers, booleans, nulls, lists and dictionaries;
// otherwise false with the code 0 error "Not a valid JSON object".
bool NightjarJSONValidateObject(const QVariant& value, NightjarOptionalError* error = nullptr);
// The code 1 error: name + ": " + reason.
ErrorObject NightjarJSONErrorFromException(const QString& name, const QString& reason);
// The compact text of a valid object; nothing on failure.
std::optional<QByteArray> NightjarJSONDataFromObject(const QVariant& value, NightjarOptionalError* error = nullptr);
// Only a dictionary is returned: a list or a scalar gives nothing and no error.
std::optional<QVariantMap> NightjarJSONDictionaryFromData(const QByteArray& data,
                                                          NightjarOptionalError* error = nullptr);
// Reads the file and parses it as above; a read error is passed on.
std::optional<QVariantMap> NightjarJSONDictionaryFromFile(const QString& path, NightjarOptionalError* error = nullptr);
// Writes to a temporary file in the same folder and renames it over the target.
bool NightjarJSONWriteToFileAtomically(const QVariantMap& dictionary, const QString& path,
                                       NightjarOptionalError* error = nullptr);

// A copy with only JSON-safe values: dropped elements and members are left out (NaN and
// infinities, values of other kinds); an invalid QVariant when the value itself is dropped.
QVariant NightjarSanitizeObject(const QVariant& value);
QVariantMap NightjarSanitizeDictionary(const QVariantMap& dictionary);
// The dictionary as it is when valid; else each value that is not JSON replaced by its text.
std::optional<QVariantMap> NightjarJSONDictionaryWithDescriptions(const std::optional<QVariantMap>& dictionary);
