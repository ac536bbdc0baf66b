#pragma once

#include <QVariant>

#include <functional>
#include <optional>

// Typed reads of decoded JSON and small list and dictionary helpers; each answers nothing (or
// an empty list) for input of the wrong kind.

QVariantList NightjarArrayWithObject(const QVariant& value); // empty for an invalid value
// The block's results, without the invalid ones.
QVariantList NightjarArrayMap(const QVariantList& array, const std::function<QVariant(const QVariant&)>& block);
QVariantList NightjarArraySubarrayFromIndex(const QVariantList& array, qsizetype count);
void NightjarArrayAddObjectIfNonNil(QVariantList& array, const QVariant& value);

// The destination with every key of the source set to the source's value; dictionaries found
// on both sides are merged the same way (the source wins at every level).
QVariantMap NightjarDictionaryMerge(const QVariantMap& source, const QVariantMap& destination);

// The value at a dotted path of nested dictionaries ("user.state.didOOM"); invalid when a step
// is missing or not a dictionary.
QVariant NightjarValueForKeyPath(const QVariantMap& dictionary, const QString& path);

std::optional<QVariantMap> NightjarDeserializeDictionary(const QVariant& value);
std::optional<QString> NightjarDeserializeString(const QVariant& value);
std::optional<QVariant> NightjarDeserializeNumber(const QVariant& value); // booleans count as numbers
QVariant NightjarDeserializeObject(const QVariant& value, const std::function<QVariant(const QVariantMap&)>& block);
QVariantList NightjarDeserializeArrayOfObjects(const QVariant& value,
                                               const std::function<QVariant(const QVariantMap&)>& block);
