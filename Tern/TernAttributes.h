#pragma once
#include <QColor>
#include <QString>

#include <vector>

namespace tern {

// The styler's marks for what the text system does not draw itself; the view's drawing reads them.
struct BlockBackgroundColorAttribute {
    QColor color;
    double inset = 0;
    bool operator==(const BlockBackgroundColorAttribute&) const = default;
    static const QString& key();
};

struct QuoteStripeAttribute {
    QColor color;
    double thickness = 0;
    double spacingAfter = 0;
    // Offset of each stripe from the start of the line's text area, ascending.
    std::vector<double> locations;
    bool operator==(const QuoteStripeAttribute&) const = default;
    static const QString& key();
};

// The text of an HTML block: a text document draws it as Qt draws that HTML (a comment not at all),
// not as its source.
struct HtmlBlockAttribute {
    bool operator==(const HtmlBlockAttribute&) const = default;
    static const QString& key();
};

struct ThematicBreakAttribute {
    double thickness = 0;
    QColor color;
    bool operator==(const ThematicBreakAttribute&) const = default;
    static const QString& key();
};

} // namespace tern
