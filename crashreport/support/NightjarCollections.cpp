/*
 * Reads typed values out of decoded JSON and maps, extends and merges variant lists and
 * dictionaries. An invalid QVariant means "nothing" throughout: a mapping block returns one to
 * drop an element, and the typed readers build on that to skip elements of the wrong kind. Inputs
 * are left unchanged, except for the list that is appended to in place.
 */
#include "crashreport/support/NightjarCollections.h"

#include "crashreport/support/NightjarJSONValues.h"

QVariantList NightjarArrayWithObject(const QVariant& value)
{
    return value.isValid() ? QVariantList{value} : QVariantList{};
}

// The result can be shorter than the input, so positions in the two need not correspond.
QVariantList NightjarArrayMap(const QVariantList& array, const std::function<QVariant(const QVariant&)>& block)
{
    QVariantList mapped;
    for (const QVariant& element : array)
        NightjarArrayAddObjectIfNonNil(mapped, block(element));
    return mapped;
}

// The number is the position to start from: for a, b, c, 2 gives just c, and 5 gives an empty
// list. A negative one gives the whole list.
QVariantList NightjarArraySubarrayFromIndex(const QVariantList& array, qsizetype count)
{
    return count < 0 ? array : array.mid(count);
}

// Only an invalid QVariant is skipped; a JSON null is a valid one holding nullptr and is appended.
void NightjarArrayAddObjectIfNonNil(QVariantList& array, const QVariant& value)
{
    if (value.isValid())
        array.append(value);
}

QVariant NightjarValueForKeyPath(const QVariantMap& dictionary, const QString& path)
{
    QVariant value = dictionary;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        // Checked before each step but not after the last, so the value found may be of any kind.
        // A key that itself contains a dot cannot be reached.
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(part);
    }
    return value;
}

// Merging source {a: 1, b: {x: 1}} into destination {b: {y: 2}, c: 3} gives {a: 1, b: {x: 1, y:
// 2}, c: 3}. Where only one side holds a dictionary, the source's value replaces the other whole.
QVariantMap NightjarDictionaryMerge(const QVariantMap& source, const QVariantMap& destination)
{
    if (destination.isEmpty())
        return source;
    if (source.isEmpty())
        return destination;
    QVariantMap merged = destination;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        const QVariant existing = merged.value(it.key());
        if (it.value().typeId() == QMetaType::QVariantMap && existing.typeId() == QMetaType::QVariantMap) {
            merged.insert(it.key(), NightjarDictionaryMerge(it.value().toMap(), existing.toMap()));
        } else {
            merged.insert(it.key(), it.value());
        }
    }
    return merged;
}

std::optional<QVariantMap> NightjarDeserializeDictionary(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<QString> NightjarDeserializeString(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QVariant> NightjarDeserializeNumber(const QVariant& value)
{
    if (!nightjarIsJSONNumber(value))
        return std::nullopt;
    return value;
}

QVariant NightjarDeserializeObject(const QVariant& value, const std::function<QVariant(const QVariantMap&)>& block)
{
    const std::optional<QVariantMap> dictionary = NightjarDeserializeDictionary(value);
    return dictionary ? block(*dictionary) : QVariant();
}

// An element that is no dictionary yields an invalid value, which NightjarArrayMap drops without
// calling the block.
QVariantList NightjarDeserializeArrayOfObjects(const QVariant& value,
                                               const std::function<QVariant(const QVariantMap&)>& block)
{
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    return NightjarArrayMap(value.toList(),
                            [&block](const QVariant& element) { return NightjarDeserializeObject(element, block); });
}
