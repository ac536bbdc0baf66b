#include "Tern/TextDocumentConversion.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace tern {

namespace {

QTextBlockFormat blockFormat(const ParagraphStyle& style)
{
    QTextBlockFormat format;
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    format.setRightMargin(-style.tailIndent);
    format.setTopMargin(style.paragraphSpacingBefore);
    format.setBottomMargin(style.paragraphSpacing);
    if (style.lineSpacing > 0)
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    // A paragraph style's tab locations are measured from the text's leading edge; Qt measures tab
    // positions from where the block's first line starts (its margin and first-line indent), so an
    // indented list item would otherwise get its indent twice.
    QList<QTextOption::Tab> tabs;
    for (const TextTab& tab : style.tabStops) {
        const QTextOption::TabType type = tab.alignment == TextAlignment::right    ? QTextOption::RightTab
                                          : tab.alignment == TextAlignment::center ? QTextOption::CenterTab
                                                                                   : QTextOption::LeftTab;
        tabs.append(QTextOption::Tab(tab.location - style.firstLineHeadIndent, type));
    }
    format.setTabPositions(tabs);
    return format;
}

ParagraphStyle paragraphStyle(const QTextBlockFormat& format)
{
    ParagraphStyle style;
    style.headIndent = format.leftMargin();
    style.firstLineHeadIndent = format.leftMargin() + format.textIndent();
    style.tailIndent = -format.rightMargin();
    style.paragraphSpacingBefore = format.topMargin();
    style.paragraphSpacing = format.bottomMargin();
    if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight)
        style.lineSpacing = format.lineHeight();
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        const TextAlignment alignment = tab.type == QTextOption::RightTab    ? TextAlignment::right
                                        : tab.type == QTextOption::CenterTab ? TextAlignment::center
                                                                             : TextAlignment::left;
        style.tabStops.push_back({alignment, tab.position + style.firstLineHeadIndent, {}});
    }
    return style;
}

QTextCharFormat charFormat(const Attributes& attributes)
{
    QTextCharFormat format;
    if (const QFont* font = attributes.as<QFont>(AttributeKey::font()))
        format.setFont(*font);
    if (const QColor* color = attributes.as<QColor>(AttributeKey::foregroundColor()))
        format.setForeground(*color);
    if (const QString* link = attributes.as<QString>(AttributeKey::link())) {
        format.setAnchor(true);
        format.setAnchorHref(*link);
    }
    if (const auto* background = attributes.as<BlockBackgroundColorAttribute>(BlockBackgroundColorAttribute::key()))
        format.setProperty(blockBackgroundColorProperty, QVariant::fromValue(*background));
    if (const auto* stripes = attributes.as<QuoteStripeAttribute>(QuoteStripeAttribute::key()))
        format.setProperty(quoteStripeProperty, QVariant::fromValue(*stripes));
    if (const auto* rule = attributes.as<ThematicBreakAttribute>(ThematicBreakAttribute::key()))
        format.setProperty(thematicBreakProperty, QVariant::fromValue(*rule));
    return format;
}

// The values of a run that make its character format.
struct CharFormatKey {
    std::array<const AttributeValue*, 6> values;

    explicit CharFormatKey(const Attributes& attributes)
        : values{attributes.value(AttributeKey::font()),        attributes.value(AttributeKey::foregroundColor()),
                 attributes.value(AttributeKey::link()),        attributes.value(BlockBackgroundColorAttribute::key()),
                 attributes.value(QuoteStripeAttribute::key()), attributes.value(ThematicBreakAttribute::key())}
    {}
    bool operator==(const CharFormatKey& other) const
    {
        for (size_t i = 0; i < values.size(); ++i) {
            const AttributeValue* a = values[i];
            const AttributeValue* b = other.values[i];
            if (a != b && (!a || !b || !(*a == *b)))
                return false;
        }
        return true;
    }
};

// The character and block formats of one conversion. Setting a font writes every one of its
// properties into the format, and a format Qt has seen is found again by its shared data: so each
// distinct format is made once and shared by its runs, as is each paragraph style's block format.
// The keys point into the string being written, which keeps them alive meanwhile.
class FormatCache {
public:
    QTextCharFormat charFormat(const Attributes& attributes);
    QTextBlockFormat blockFormat(const ParagraphStyleRef* style);

private:
    // Most recently used first: neighbouring runs take turns among a few formats.
    std::vector<std::pair<CharFormatKey, QTextCharFormat>> m_charFormats;
    std::unordered_map<const ParagraphStyle*, QTextBlockFormat> m_blockFormats;
};

QTextCharFormat FormatCache::charFormat(const Attributes& attributes)
{
    constexpr size_t kept = 16;
    const CharFormatKey key(attributes);
    auto found =
        std::find_if(m_charFormats.begin(), m_charFormats.end(), [&](const auto& entry) { return entry.first == key; });
    if (found == m_charFormats.end()) {
        if (m_charFormats.size() == kept)
            m_charFormats.pop_back();
        m_charFormats.insert(m_charFormats.begin(), {key, tern::charFormat(attributes)});
    } else {
        std::rotate(m_charFormats.begin(), found, found + 1);
    }
    return m_charFormats.front().second;
}

QTextBlockFormat FormatCache::blockFormat(const ParagraphStyleRef* style)
{
    if (!style || !*style)
        return QTextBlockFormat();
    auto [cached, added] = m_blockFormats.try_emplace(style->get());
    if (added)
        cached->second = tern::blockFormat(**style);
    return cached->second;
}

Attributes attributes(const QTextCharFormat& format)
{
    Attributes read;
    read.set(AttributeKey::font(), AttributeValue::of(format.font()));
    if (format.foreground().style() != Qt::NoBrush)
        read.set(AttributeKey::foregroundColor(), AttributeValue::of(format.foreground().color()));
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        read.set(AttributeKey::link(), AttributeValue::of(format.anchorHref()));
    return read;
}

// An HTML block as Qt's rich text draws it; its lines were joined with U+2028.
QTextDocumentFragment htmlBlockFragment(QString source)
{
    source.replace(QChar(0x2028), QLatin1Char('\n'));
    return QTextDocumentFragment::fromHtml(source);
}

} // namespace

void writeToTextDocument(const AttributedString& string, QTextDocument& document)
{
    // Filling a document is no step to undo; recording it would cost time and memory for nothing.
    const bool undoable = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    const QString& text = string.string();
    bool firstBlock = true;
    bool atParagraphStart = true;
    bool afterCarriageReturn = false;
    bool skippedLast = false; // the last paragraph started was HTML that draws nothing
    qsizetype start = 0;
    FormatCache formats;
    for (const AttributedString::Run& run : string.runs()) {
        const QTextCharFormat format = formats.charFormat(run.attributes);
        const qsizetype end = start + run.length;
        qsizetype at = start;
        // A CR LF pair split between two runs is one separator.
        if (afterCarriageReturn && at < end && text[at] == QLatin1Char('\n'))
            ++at;
        afterCarriageReturn = false;
        const bool html = run.attributes.as<HtmlBlockAttribute>(HtmlBlockAttribute::key()) != nullptr;
        while (at < end) {
            qsizetype separator = at;
            while (separator < end && !isParagraphSeparator(text[separator]))
                ++separator;
            const bool asHtml = html && atParagraphStart;
            const QTextDocumentFragment drawn =
                asHtml ? htmlBlockFragment(text.mid(at, separator - at)) : QTextDocumentFragment();
            // HTML that draws nothing (a comment) takes no room at all.
            const bool skipped = asHtml && drawn.isEmpty();
            skippedLast = skipped || (skippedLast && !atParagraphStart);
            if (atParagraphStart && !skipped) {
                const QTextBlockFormat block =
                    formats.blockFormat(run.attributes.as<ParagraphStyleRef>(AttributeKey::paragraphStyle()));
                if (firstBlock)
                    cursor.setBlockFormat(block);
                else
                    cursor.insertBlock(block);
                firstBlock = false;
                atParagraphStart = false;
            }
            if (asHtml && !skipped)
                cursor.insertFragment(drawn);
            else if (!asHtml && separator > at)
                cursor.insertText(text.mid(at, separator - at), format);
            if (separator == end)
                break;
            atParagraphStart = true;
            at = separator + 1;
            if (text[separator] == QLatin1Char('\r')) {
                if (at < end && text[at] == QLatin1Char('\n'))
                    ++at;
                else if (at == end)
                    afterCarriageReturn = true;
            }
        }
        start = end;
    }
    // Text that ends with a separator ends with an empty paragraph (unless what followed it was
    // left out).
    if (atParagraphStart && !firstBlock && !skippedLast)
        cursor.insertBlock(QTextBlockFormat());
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undoable);
}

AttributedString attributedStringFromTextDocument(const QTextDocument& document)
{
    AttributedString string;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const AttributeValue style = AttributeValue::of(makeParagraphStyle(paragraphStyle(block.blockFormat())));
        const qsizetype blockStart = string.length();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.isValid())
                string.append(AttributedString(piece.text(), attributes(piece.charFormat())));
        }
        if (block.next().isValid())
            string.append(AttributedString(QStringLiteral("\n")));
        string.addAttribute(AttributeKey::paragraphStyle(), style, {blockStart, string.length() - blockStart});
    }
    return string;
}

} // namespace tern
