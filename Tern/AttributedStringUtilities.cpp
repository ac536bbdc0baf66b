/*
 * Finds ranges in an attributed string and swaps its fonts, working through the string's own
 * paragraph and span queries and keeping no state.
 */
#include "Tern/AttributedStringUtilities.h"

#include "Tern/FontTraits.h"

namespace tern {

std::vector<TextRange> nonEmptyParagraphRanges(const AttributedString& string)
{
    std::vector<TextRange> ranges;
    qsizetype end = 0;
    while (end < string.length()) {
        // Asks for the paragraph at its first unit. It holds at least that unit, so the loop moves
        // on each time.
        const TextRange paragraph = string.paragraphRange({end, 1});
        // The length includes the separator: a lone "\n" counts 1 and is dropped, "a\n" counts 2
        // and is kept.
        if (paragraph.length >= 2)
            ranges.push_back(paragraph);
        end = paragraph.end();
    }
    return ranges;
}

std::vector<TextRange> attributeRanges(const AttributedString& string, const QString& key, TextRange range,
                                       AttributePresence presence)
{
    std::vector<TextRange> ranges;
    for (const AttributedString::AttributeSpan& span : string.attributeSpans(key, range)) {
        if (span.value.has_value() == (presence == AttributePresence::present))
            ranges.push_back(span.range);
    }
    return ranges;
}

void replaceFontsKeepingTraits(AttributedString& string, const QFont& font)
{
    enumerateTypedAttribute<QFont>(string, AttributeKey::font(), {0, string.length()},
                                   [&](const QFont& runFont, TextRange range) {
                                       const uint32_t had = fontTraits(runFont);
                                       QFont candidate = font;
                                       for (FontTrait trait : {monospaceTrait, italicTrait, boldTrait}) {
                                           // Adds a trait the run had and the candidate still
                                           // lacks. The candidate's traits are read anew each
                                           // time, since an earlier step may have replaced it.
                                           // Traits the new font brings itself stay.
                                           if ((had & trait) && !(fontTraits(candidate) & trait))
                                               candidate = fontWithTrait(candidate, trait);
                                       }
                                       string.addAttribute(AttributeKey::font(), AttributeValue::of(candidate), range);
                                   });
}

} // namespace tern
