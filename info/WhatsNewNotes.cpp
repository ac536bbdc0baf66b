/*
 * Reads the release notes and derives the values by which the notice tells one build or text from
 * another. A failure to read or decode gives no text at all, never a part of it, so a digest
 * stands for whole notes.
 */
#include "info/WhatsNewNotes.h"

#include "walletcrypto/Sha256.h"

#include <QFile>
#include <QStringDecoder>

namespace whatsnew {

std::optional<QString> readNotes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns what it has when a read fails, so only error() tells a part from the
    // whole.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    // The decoder drops a leading byte-order mark.
    QStringDecoder decoder(encoding);
    // The decoding runs as the result becomes a QString; hasError() has its answer only after
    // that.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString digestOf(const QString& text)
{
    // Hashing the text, not the file's bytes, gives the same notes one digest in UTF-8 or UTF-16.
    const QByteArray bytes = text.toUtf8();
    Sha256Context context;
    sha256Init(context);
    sha256Update(context, bytes.constData(), size_t(bytes.size()));
    uint8_t digest[kSha256DigestSize];
    sha256Final(context, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), kSha256DigestSize).toBase64());
}

int32_t buildNumberOf(const QString& text)
{
    int start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    // True for an empty text (0 == 0) and for a lone sign (1 == 1).
    if (start == text.size())
        return 0;
    for (int i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    // toInt accepts blanks around the number, which the loop above has ruled out.
    const int value = text.toInt(&ok, 10);
    // Out of range fails here: "2147483648" gives 0.
    return ok ? int32_t(value) : 0;
}

} // namespace whatsnew
