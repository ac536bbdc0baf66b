/*
 * Converts the crash reporter's dictionaries to and from JSON text and files, and makes values fit
 * for JSON beforehand. Writing goes from validation through the JSON library's value tree to
 * compact UTF-8; reading takes the reverse path and accepts only a dictionary at the top. Failures
 * are returned as an empty result or false, with details in an optional error object. Sanitizing
 * drops what JSON cannot hold, while describing replaces it with text.
 */
#include "crashreport/support/NightjarJSON.h"

#include "base/QtStrings.h"
#include "base/ReplacementFile.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarPosixError.h"
#include "rest/CompactJSONWriter.h"
#include "rest/JSONParser.h"

#include <QFile>

#include <cerrno>

namespace {

void setError(NightjarOptionalError* error, ErrorObject value)
{
    if (error)
        *error = std::move(value);
}

ErrorObject notAValidObject()
{
    return ErrorObject(NightjarJSONSerializationErrorDomain, 0,
                       {{ErrorObject::localizedDescriptionKey, QStringLiteral("Not a valid JSON object")}});
}

// The byte offset in UTF-8 of the character at index: count lead bytes.
qsizetype byteOffsetOfCharacter(const QByteArray& utf8, uint32_t index)
{
    // The parser counts characters but errors are given in bytes. In {"é":x} the x is character 5,
    // yet byte 6, because é takes two bytes. An index past the last character gives the size of
    // the input.
    uint32_t characters = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((uchar(utf8[i]) & 0xC0) == 0x80)
            continue;
        if (characters++ == index)
            return i;
    }
    return utf8.size();
}

} // namespace

// The top level must be a dictionary, so a list of valid values fails too. On success the error is
// left as it was, not cleared.
bool NightjarJSONValidateObject(const QVariant& value, NightjarOptionalError* error)
{
    if (value.typeId() == QMetaType::QVariantMap && nightjarIsJSONValue(value))
        return true;
    setError(error, notAValidObject());
    return false;
}

ErrorObject NightjarJSONErrorFromException(const QString& name, const QString& reason)
{
    return ErrorObject(NightjarJSONSerializationErrorDomain, 1,
                       {{ErrorObject::localizedDescriptionKey, name + QStringLiteral(": ") + reason}});
}

std::optional<QByteArray> NightjarJSONDataFromObject(const QVariant& value, NightjarOptionalError* error)
{
    // Must come before the conversion below, whose result is dereferenced without a check.
    if (!NightjarJSONValidateObject(value, error))
        return std::nullopt;
    return wideToQString(cpprestlib::writeCompactJSON(*nightjarValueFromVariant(value)).c_str()).toUtf8();
}

std::optional<QVariantMap> NightjarJSONDictionaryFromData(const QByteArray& data, NightjarOptionalError* error)
{
    const std::wstring text = wideCString(QString::fromUtf8(data));
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    try {
        const cpplib::TCRefPtr<cpprestlib::Value> value = parser->parse(text.c_str());
        if (value->getType() != cpprestlib::ValueType::Record)
            return std::nullopt;
        return nightjarVariantFromValue(*value).toMap();
    } catch (const cpprestlib::JSONParser::JSONParserException& fault) {
        const qsizetype offset = byteOffsetOfCharacter(data, fault.getIndex());
        setError(error, ErrorObject(NightjarJSONSerializationErrorDomain, NightjarJSONParseErrorCode,
                                    {{ErrorObject::localizedDescriptionKey,
                                      QStringLiteral("Invalid JSON at byte %1").arg(offset)},
                                     {NightjarJSONErrorIndexKey, qlonglong(offset)}}));
        return std::nullopt;
    }
}

std::optional<QVariantMap> NightjarJSONDictionaryFromFile(const QString& path, NightjarOptionalError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // errno is read before other calls can change it. If it is 0, EIO stands in, so the error
        // does not carry the code for success.
        const int failure = errno ? errno : EIO;
        setError(error, nightjarPosixError(failure));
        return std::nullopt;
    }
    return NightjarJSONDictionaryFromData(file.readAll(), error);
}

bool NightjarJSONWriteToFileAtomically(const QVariantMap& dictionary, const QString& path, NightjarOptionalError* error)
{
    // The text is complete before the target's replacement is begun, so an invalid dictionary
    // leaves the existing file alone.
    const std::optional<QByteArray> data = NightjarJSONDataFromObject(dictionary, error);
    if (!data)
        return false;
    ReplacementFile file(wideCString(path).c_str());
    // The target is replaced only after the whole write succeeded; a failure of either step is
    // reported through the file's last error.
    if (!file.write(data->constData(), size_t(data->size())) || !file.replaceTarget()) {
        setError(error, nightjarPosixError(file.lastError()));
        return false;
    }
    return true;
}

// Works from the inside out: a list of 1, NaN and "a" becomes 1 and "a", so later elements move
// up. A list or dictionary that loses all its content stays as an empty one. String lists come
// back as variant lists, and hashes as maps.
QVariant NightjarSanitizeObject(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList sanitized;
        for (const QVariant& element : value.toList()) {
            const QVariant kept = NightjarSanitizeObject(element);
            if (kept.isValid())
                sanitized.append(kept);
        }
        return sanitized;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: return NightjarSanitizeDictionary(value.toMap());
    case QMetaType::QString: return value;
    default: return nightjarIsJSONNumber(value) ? value : QVariant();
    }
}

QVariantMap NightjarSanitizeDictionary(const QVariantMap& dictionary)
{
    QVariantMap sanitized;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const QVariant kept = NightjarSanitizeObject(it.value());
        if (kept.isValid())
            sanitized.insert(it.key(), kept);
    }
    return sanitized;
}

// Goes member by member only when the whole does not validate. In {a: 1, b: {c: NaN}}, a is kept,
// b is entered, and only c becomes text. Lists are not entered: one bad element turns the whole
// list into its description.
std::optional<QVariantMap> NightjarJSONDictionaryWithDescriptions(const std::optional<QVariantMap>& dictionary)
{
    if (!dictionary || NightjarJSONValidateObject(*dictionary))
        return dictionary;
    QVariantMap described;
    for (auto it = dictionary->constBegin(); it != dictionary->constEnd(); ++it) {
        const QVariant& value = it.value();
        if (nightjarIsJSONValue(value)) {
            described.insert(it.key(), value);
        } else if (value.typeId() == QMetaType::QVariantMap) {
            // The dereference holds because a dictionary passed in always yields a dictionary;
            // only an absent one gives nothing.
            described.insert(it.key(), *NightjarJSONDictionaryWithDescriptions(value.toMap()));
        } else {
            described.insert(it.key(), nightjarDescription(value));
        }
    }
    return described;
}
