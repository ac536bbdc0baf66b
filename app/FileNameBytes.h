#pragma once
#include "base/qt/ErrorObject.h"

#include <QByteArray>
#include <QString>

#include <optional>

// File names on Linux are bytes; the program names files with Unicode text, and Qt turns bytes
// that are not UTF-8 into U+FFFD, which names another file. Such a name is refused by name.
namespace FileNameBytes {

// The name as text, or nothing when its bytes are not UTF-8.
std::optional<QString> decode(const QByteArray& bytes);
// The name for a message: its UTF-8 as text, every other byte as "\xHH".
QString shown(const QByteArray& bytes);
// The refusal of a file whose name is not UTF-8, naming it as shown.
ErrorObject undecodableNameError(const QString& shownName);

} // namespace FileNameBytes
