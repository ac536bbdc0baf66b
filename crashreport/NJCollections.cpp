/*
 * Helpers that read decoded JSON held in QVariant and build lists and maps from it. An invalid
 * QVariant plays the part of nil: the list builders leave it out, and lookups and block
 * conversions return it when a value is absent or of the wrong type. The typed readers test the
 * stored type and do not convert, so the number 5 is not accepted as a string.
 */
#include "crashreport/NJCollections.h"

#include "crashreport/NJJSONValues.h"

QVariantList NJArrayWithObject(const QVariant& value) { return value.isValid() ? QVariantList{value} : QVariantList{}; }

QVariantList NJArrayMap(const QVariantList& array, const std::function<QVariant(const QVariant&)>& block)
{
    QVariantList mapped;
    for (const QVariant& element : array)
        NJArrayAddObjectIfNonNil(mapped, block(element));
    return mapped;
}

QVariantList NJArraySubarrayFromIndex(const QVariantList& array, qsizetype count)
{
    // mid() gives an empty list for an index past the end; a negative index gives the whole list.
    return count < 0 ? array : array.mid(count);
}

void NJArrayAddObjectIfNonNil(QVariantList& array, const QVariant& value)
{
    if (value.isValid())
        array.append(value);
}

// Descends one map per dot-separated part: in {a: {b: 3}} the path "a.b" gives 3, and "a.b.c"
// gives an invalid value because 3 is not a map.
QVariant NJValueForKeyPath(const QVariantMap& dictionary, const QString& path)
{
    QVariant value = dictionary;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(part);
    }
    return value;
}

// Source wins a conflict unless both sides hold maps, which are merged in turn: source {a: {x: 1}}
// and destination {a: {x: 0, y: 2}} give {a: {x: 1, y: 2}}.
QVariantMap NJDictionaryMerge(const QVariantMap& source, const QVariantMap& destination)
{
    if (destination.isEmpty())
        return source;
    if (source.isEmpty())
        return destination;
    QVariantMap merged = destination;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        const QVariant existing = merged.value(it.key());
        if (it.value().typeId() == QMetaType::QVariantMap && existing.typeId() == QMetaType::QVariantMap) {
            merged.insert(it.key(), NJDictionaryMerge(it.value().toMap(), existing.toMap()));
        } else {
            merged.insert(it.key(), it.value());
        }
    }
    return merged;
}

std::optional<QVariantMap> NJDeserializeDictionary(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<QString> NJDeserializeString(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QVariant> NJDeserializeNumber(const QVariant& value)
{
    if (!njIsJSONNumber(value))
        return std::nullopt;
    return value;
}

QVariant NJDeserializeObject(const QVariant& value, const std::function<QVariant(const QVariantMap&)>& block)
{
    const std::optional<QVariantMap> dictionary = NJDeserializeDictionary(value);
    return dictionary ? block(*dictionary) : QVariant();
}

QVariantList NJDeserializeArrayOfObjects(const QVariant& value,
                                         const std::function<QVariant(const QVariantMap&)>& block)
{
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    // Elements that are not maps drop out, so the result can be shorter than the input.
    return NJArrayMap(value.toList(),
                      [&block](const QVariant& element) { return NJDeserializeObject(element, block); });
}
