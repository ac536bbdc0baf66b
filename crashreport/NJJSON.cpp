#include "crashreport/NJJSON.h"

#include "base/QtStrings.h"
#include "base/ReplacementFile.h"
#include "crashreport/NJJSONValues.h"
#include "crashreport/NJPosixError.h"
#include "rest/CompactJSONWriter.h"
#include "rest/JSONParser.h"

#include <QFile>

#include <cerrno>

namespace {

void setError(NJError* error, ErrorObject value)
{
    if (error)
        *error = std::move(value);
}

ErrorObject notAValidObject()
{
    return ErrorObject(NJJSONSerializationErrorDomain, 0,
                       {{ErrorObject::localizedDescriptionKey, QStringLiteral("Not a valid JSON object")}});
}

// The byte offset in UTF-8 of the character at index: count lead bytes.
qsizetype byteOffsetOfCharacter(const QByteArray& utf8, uint32_t index)
{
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

bool NJJSONValidateObject(const QVariant& value, NJError* error)
{
    if (value.typeId() == QMetaType::QVariantMap && njIsJSONValue(value))
        return true;
    setError(error, notAValidObject());
    return false;
}

ErrorObject NJJSONErrorFromException(const QString& name, const QString& reason)
{
    return ErrorObject(NJJSONSerializationErrorDomain, 1,
                       {{ErrorObject::localizedDescriptionKey, name + QStringLiteral(": ") + reason}});
}

std::optional<QByteArray> NJJSONDataFromObject(const QVariant& value, NJError* error)
{
    if (!NJJSONValidateObject(value, error))
        return std::nullopt;
    return wideToQString(cpprestlib::writeCompactJSON(*njValueFromVariant(value)).c_str()).toUtf8();
}

std::optional<QVariantMap> NJJSONDictionaryFromData(const QByteArray& data, NJError* error)
{
    const std::wstring text = wideCString(QString::fromUtf8(data));
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    try {
        const cpplib::TCRefPtr<cpprestlib::Value> value = parser->parse(text.c_str());
        if (value->getType() != cpprestlib::ValueType::Record)
            return std::nullopt;
        return njVariantFromValue(*value).toMap();
    } catch (const cpprestlib::JSONParser::JSONParserException& fault) {
        const qsizetype offset = byteOffsetOfCharacter(data, fault.getIndex());
        setError(error,
                 ErrorObject(
                     QStringLiteral("NSCocoaErrorDomain"), 3840,
                     {{ErrorObject::localizedDescriptionKey,
                       QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.")},
                      {NJJSONErrorIndexKey, qlonglong(offset)}}));
        return std::nullopt;
    }
}

std::optional<QVariantMap> NJJSONDictionaryFromFile(const QString& path, NJError* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int failure = errno ? errno : EIO;
        setError(error, njPosixError(failure));
        return std::nullopt;
    }
    return NJJSONDictionaryFromData(file.readAll(), error);
}

bool NJJSONWriteToFileAtomically(const QVariantMap& dictionary, const QString& path, NJError* error)
{
    const std::optional<QByteArray> data = NJJSONDataFromObject(dictionary, error);
    if (!data)
        return false;
    ReplacementFile file(wideCString(path).c_str());
    if (!file.write(data->constData(), size_t(data->size())) || !file.replaceTarget()) {
        setError(error, njPosixError(file.lastError()));
        return false;
    }
    return true;
}

QVariant NJSanitizeObject(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList sanitized;
        for (const QVariant& element : value.toList()) {
            const QVariant kept = NJSanitizeObject(element);
            if (kept.isValid())
                sanitized.append(kept);
        }
        return sanitized;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: return NJSanitizeDictionary(value.toMap());
    case QMetaType::QString: return value;
    default: return njIsJSONNumber(value) ? value : QVariant();
    }
}

QVariantMap NJSanitizeDictionary(const QVariantMap& dictionary)
{
    QVariantMap sanitized;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const QVariant kept = NJSanitizeObject(it.value());
        if (kept.isValid())
            sanitized.insert(it.key(), kept);
    }
    return sanitized;
}

std::optional<QVariantMap> NJJSONDictionaryWithDescriptions(const std::optional<QVariantMap>& dictionary)
{
    if (!dictionary || NJJSONValidateObject(*dictionary))
        return dictionary;
    QVariantMap described;
    for (auto it = dictionary->constBegin(); it != dictionary->constEnd(); ++it) {
        const QVariant& value = it.value();
        if (njIsJSONValue(value)) {
            described.insert(it.key(), value);
        } else if (value.typeId() == QMetaType::QVariantMap) {
            described.insert(it.key(), *NJJSONDictionaryWithDescriptions(value.toMap()));
        } else {
            described.insert(it.key(), njDescription(value));
        }
    }
    return described;
}
