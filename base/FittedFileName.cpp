/*
 * Shortens a name's base until it and the added text fit the byte limit. Sizes are measured on the
 * encoded name, since one character can take several bytes, while cuts are made on the UTF-16
 * text. The std::wstring overload and fittedFileName go through the QString one.
 */
#include "base/FittedFileName.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

constexpr qsizetype kDigestDigits = 8;

qsizetype nameBytes(const QString& text) { return QFile::encodeName(text).size(); }

// The longest start of the text, cut between characters, whose name takes at most `limit` bytes.
QString leadingCharacters(const QString& text, qsizetype limit)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is taken as one step, because half a pair has no valid encoding.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype bytes = nameBytes(text.mid(end, width));
        if (used + bytes > limit)
            break;
        used += bytes;
        end += width;
    }
    return text.left(end);
}

} // namespace

QString fittedFileNameBase(const QString& base, const QString& added)
{
    const qsizetype room = kMaxFileNameBytes - nameBytes(added);
    if (nameBytes(base) <= room)
        return base;
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(base), QCryptographicHash::Sha256);
    const QString mark = "~" + QString::fromLatin1(digest.toHex().left(kDigestDigits));
    // With 300 ASCII letters and ".bak", room is 251: 242 letters and the 9-byte mark.
    return leadingCharacters(base, room - mark.size()) + mark;
}

std::wstring fittedFileNameBase(const std::wstring& base, const std::wstring& added)
{
    return fittedFileNameBase(QString::fromStdWString(base), QString::fromStdWString(added)).toStdWString();
}

QString fittedFileName(const QString& base, const QString& suffix) { return fittedFileNameBase(base, suffix) + suffix; }
