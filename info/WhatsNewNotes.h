#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// The release notes file and the values derived from it.
namespace whatsnew {

// The text of the notes: UTF-8, or UTF-16 when the file starts with its byte-order mark (the mark
// is not part of the text); none when the file is missing, unreadable or does not decode.
std::optional<QString> readNotes(const QString& path);

// SHA-256 of the text's UTF-8 bytes in standard Base64 with padding (44 characters).
QString digestOf(const QString& text);

// A build number text as a signed 32-bit decimal: an optional sign, then digits only, in range;
// anything else is 0.
int32_t buildNumberOf(const QString& text);

} // namespace whatsnew
