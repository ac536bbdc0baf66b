#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The binary property list format ("bplist00") for the one shape Kestrin stores: a root
// dictionary of strings to data.
namespace BinaryPropertyList {

QByteArray writeDictionary(const QMap<QString, QByteArray>& dictionary);
// None when the bytes are not such a list (bad header, offsets out of range, other types).
std::optional<QMap<QString, QByteArray>> readDictionary(const QByteArray& bytes);

} // namespace BinaryPropertyList
