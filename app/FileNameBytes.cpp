/*
 * Tells file names that are valid UTF-8 from those that are not, and builds the error for the
 * second kind. decode takes a name as a whole: one bad byte and there is no text. shown gives a
 * result for any bytes, because it moves through them with characterLength and escapes just the
 * bytes that fit no character. undecodableNameError takes text, so a raw name goes through shown
 * first.
 */
#include "app/FileNameBytes.h"

#include "appkit/KestrinError.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace FileNameBytes {

namespace {

// Bytes of the sequence starting at `at` when it is a whole, shortest-form UTF-8 character; 0 when not.
qsizetype characterLength(const QByteArray& bytes, qsizetype at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Bytes 0x80 to 0xBF continue a character, 0xC0 and 0xC1 could only start an overlong form,
    // and 0xF5 upward would pass U+10FFFF, so none of them can lead.
    const qsizetype length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    // The lead byte alone does not settle it: E0 80 80 has a valid lead and length but is
    // overlong, and the decoder rejects it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString character = decoder(bytes.mid(at, length));
    return decoder.hasError() ? 0 : length;
}

} // namespace

std::optional<QString> decode(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString shown(const QByteArray& bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const qsizetype length = characterLength(bytes, at)) {
            text += QString::fromUtf8(bytes.mid(at, length));
            at += length;
        } else {
            // Advancing by a single byte lets the next one start a character: the bytes 61 FF 62
            // become a\xFFb.
            text += "\\x" + QString::number(static_cast<unsigned char>(bytes[at]), 16).toUpper().rightJustified(2, '0');
            ++at;
        }
    }
    return text;
}

ErrorObject undecodableNameError(const QString& shownName)
{
    return ErrorObject(
        CocoaErrors::cocoaErrorDomain, CocoaErrors::invalidFileNameError,
        {{ErrorObject::localizedDescriptionKey,
          QCoreApplication::translate("FileNameBytes", "The file \u201c%1\u201d couldn\u2019t be opened because its "
                                                       "name is not valid UTF-8. Rename it, then open it again.")
              .arg(shownName)}});
}

} // namespace FileNameBytes
