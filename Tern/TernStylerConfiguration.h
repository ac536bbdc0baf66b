/*
 * Bundles what a styler is built from: shared, read-only collections whose pointers start out
 * null, and option structs held by value.
 */
#pragma once
#include "Tern/StylerCollections.h"
#include "Tern/StylerOptions.h"

#include <memory>

namespace tern {

struct TernStylerConfiguration {
    std::shared_ptr<const FontCollection> fonts;
    std::shared_ptr<const ColorCollection> colors;
    std::shared_ptr<const ParagraphStyleCollection> paragraphStyles;
    ListItemOptions listItemOptions;
    QuoteStripeOptions quoteStripeOptions;
    ThematicBreakOptions thematicBreakOptions;
    CodeBlockOptions codeBlockOptions;
};

} // namespace tern
