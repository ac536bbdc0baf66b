#pragma once
#include <QString>

#include <string>

// Names made from another file's name (backups, copies) must still fit the file system: Linux
// allows 255 bytes of a name, and a wallet's own name may already use nearly all of them.
constexpr qsizetype kMaxFileNameBytes = 255;

// The base, unchanged when it and what the name adds to it (`added`, before or after it) fit in one
// name. Otherwise the base is cut at a character and given "~" and eight hexadecimal digits of a
// digest of the whole base, so that two long names cut to the same text still make two names, and
// the same base always the same one.
QString fittedFileNameBase(const QString& base, const QString& added);
std::wstring fittedFileNameBase(const std::wstring& base, const std::wstring& added);
// fittedFileNameBase(base, suffix) followed by the suffix.
QString fittedFileName(const QString& base, const QString& suffix);
