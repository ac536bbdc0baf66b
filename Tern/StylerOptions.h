#pragma once
#include <cstdint>

namespace tern {

struct ListItemOptions {
    // Digit widths reserved for a list-item number.
    uint32_t maxPrefixDigits = 0;
    // Gap between the prefix column and the item's text.
    double spacingAfterPrefix = 0;
    double spacingAbove = 0;
    double spacingBelow = 0;
};

struct QuoteStripeOptions {
    double thickness = 0;
    // Gap after each stripe.
    double spacingAfter = 0;
};

struct ThematicBreakOptions {
    double thickness = 0;
    // First-line head indent of the break's paragraph.
    double indentation = 0;
};

struct CodeBlockOptions {
    // Padding of a code block on every side.
    double containerInset = 0;
};

} // namespace tern
