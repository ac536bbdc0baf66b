#pragma once
#include "Tern/AttributedString.h"

#include <vector>

namespace tern {

// The string's paragraph ranges, in order, without those shorter than two units.
std::vector<TextRange> nonEmptyParagraphRanges(const AttributedString& string);

enum class AttributePresence { present, absent };
// Where within the range the attribute is present (or absent), in enumeration order.
std::vector<TextRange> attributeRanges(const AttributedString& string, const QString& key, TextRange range,
                                       AttributePresence presence);

// Calls body for every run in the range whose value under the key is a T; others are skipped. All
// are collected before the first call, so body may change the string.
template <typename T, typename Body>
void enumerateTypedAttribute(const AttributedString& string, const QString& key, TextRange range, Body body)
{
    for (const AttributedString::AttributeSpan& span : string.attributeSpans(key, range)) {
        if (const T* typed = span.value ? span.value->as<T>() : nullptr)
            body(*typed, span.range);
    }
}

// Sets every font run to the given font, keeping the run's monospace, italic and bold traits.
void replaceFontsKeepingTraits(AttributedString& string, const QFont& font);

} // namespace tern
