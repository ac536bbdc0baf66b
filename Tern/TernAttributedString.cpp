#include "Tern/TernAttributedString.h"

#include "Tern/TextDocumentConversion.h"

#include <QStringEncoder>
#include <QTextDocument>

namespace tern {

const QString& defaultStylesheet()
{
    static const QString sheet = QStringLiteral("* {font-family: Helvetica } code, pre { font-family: Menlo }");
    return sheet;
}

QString stylesheetPage(const QString& html, const std::optional<QString>& stylesheet)
{
    return QStringLiteral("<style>") + stylesheet.value_or(defaultStylesheet()) + QStringLiteral("</style>") + html;
}

AttributedString attributedStringFromHTML(const QString& html)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray data = encoder.encode(html);
    if (encoder.hasError())
        throw TernError(TernErrors::htmlDataConversionError);
    // Qt's importer keeps whitespace after the last element as a space at the end of the last
    // block; it means nothing in HTML, so it is dropped.
    QString text = QString::fromUtf8(data);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    QTextDocument document;
    document.setHtml(text);
    return attributedStringFromTextDocument(document);
}

AttributedString Tern::renderAttributedString(TernOptions options, const std::optional<QString>& stylesheet) const
{
    return tern::renderAttributedString(*this, options, stylesheet);
}

AttributedString Tern::renderAttributedString(TernOptions options, std::shared_ptr<Styler> styler) const
{
    return tern::renderAttributedString(*this, options, std::move(styler));
}

} // namespace tern
