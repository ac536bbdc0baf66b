#pragma once
#include "Tern/AttributedString.h"

#include <functional>
#include <vector>

namespace tern {

// The string's paragraph ranges, in order, without those shorter than two units.
std::vector<TextRange> nonEmptyParagraphRanges(const AttributedString& string);

enum class AttributePresence { present, absent };
// Where within the range the attribute is present (or absent), in enumeration order.
std::vector<TextRange> attributeRanges(const AttributedString& string, const QString& key, TextRange range,
                                       AttributePresence presence);

// Calls body for every run in the range whose value under the key is a T; others are skipped.
template <typename T>
void enumerateTypedAttribute(const AttributedString& string, const QString& key, TextRange range,
                             const std::function<void(const T&, TextRange)>& body)
{
    std::vector<std::pair<T, TextRange>> found;
    string.enumerateAttribute(key, range, [&](const AttributeValue* value, TextRange r) {
        if (const T* typed = value ? value->as<T>() : nullptr)
            found.emplace_back(*typed, r);
    });
    for (const auto& [value, r] : found)
        body(value, r);
}

// Sets every font run to the given font, keeping the run's monospace, italic and bold traits.
void replaceFontsKeepingTraits(AttributedString& string, const QFont& font);

} // namespace tern
