/*
 * Supplies the colors, fonts and paragraph styles of a theme by role. Three abstract collections
 * name the roles, and a static version of each answers from plain public fields. Colors and fonts
 * must all be given on construction, while the paragraph styles start from defaults. The getters
 * read the fields on every call, so a changed field shows in later calls but not in values already
 * handed out.
 */
#pragma once
#include "Tern/ParagraphStyle.h"

#include <QColor>
#include <QFont>

namespace tern {

// Each role is pure virtual, so adding one here breaks every implementation until it supplies a
// color.
class ColorCollection {
public:
    virtual ~ColorCollection() = default;
    virtual QColor heading1() const = 0;
    virtual QColor heading2() const = 0;
    virtual QColor heading3() const = 0;
    virtual QColor heading4() const = 0;
    virtual QColor heading5() const = 0;
    virtual QColor heading6() const = 0;
    virtual QColor body() const = 0;
    virtual QColor code() const = 0;
    virtual QColor link() const = 0;
    virtual QColor quote() const = 0;
    virtual QColor quoteStripe() const = 0;
    virtual QColor thematicBreak() const = 0;
    virtual QColor listItemPrefix() const = 0;
    virtual QColor codeBlockBackground() const = 0;
};

// Quotes and links have a color role but no font role.
class FontCollection {
public:
    virtual ~FontCollection() = default;
    virtual QFont heading1() const = 0;
    virtual QFont heading2() const = 0;
    virtual QFont heading3() const = 0;
    virtual QFont heading4() const = 0;
    virtual QFont heading5() const = 0;
    virtual QFont heading6() const = 0;
    virtual QFont body() const = 0;
    virtual QFont code() const = 0;
    // ListItemParagraphStyler measures digits and the period in the font it is given, so its
    // prefix column fits only when the prefixes are drawn in that same font.
    virtual QFont listItemPrefix() const = 0;
};

// There is no role for list items, whose indents depend on the measured prefix width;
// ListItemParagraphStyler builds those styles.
class ParagraphStyleCollection {
public:
    virtual ~ParagraphStyleCollection() = default;
    // These getters return a shared pointer to an immutable style, so many callers can hold one
    // object. To vary a style, copy the ParagraphStyle it points to and make a new one.
    virtual ParagraphStyleRef heading1() const = 0;
    virtual ParagraphStyleRef heading2() const = 0;
    virtual ParagraphStyleRef heading3() const = 0;
    virtual ParagraphStyleRef heading4() const = 0;
    virtual ParagraphStyleRef heading5() const = 0;
    virtual ParagraphStyleRef heading6() const = 0;
    virtual ParagraphStyleRef body() const = 0;
    virtual ParagraphStyleRef code() const = 0;
};

struct StaticColorCollection : ColorCollection {
    // All fourteen parameters have the same type, so the compiler does not notice two that are
    // swapped; keep to the order of the roles in ColorCollection, headings first and the code
    // block background last.
    StaticColorCollection(QColor heading1, QColor heading2, QColor heading3, QColor heading4, QColor heading5,
                          QColor heading6, QColor body, QColor code, QColor link, QColor quote, QColor quoteStripe,
                          QColor thematicBreak, QColor listItemPrefix, QColor codeBlockBackground)
        : h1(heading1), h2(heading2), h3(heading3), h4(heading4), h5(heading5), h6(heading6), bodyColor(body),
          codeColor(code), linkColor(link), quoteColor(quote), quoteStripeColor(quoteStripe),
          thematicBreakColor(thematicBreak), listItemPrefixColor(listItemPrefix),
          codeBlockBackgroundColor(codeBlockBackground)
    {}
    QColor heading1() const override { return h1; }
    QColor heading2() const override { return h2; }
    QColor heading3() const override { return h3; }
    QColor heading4() const override { return h4; }
    QColor heading5() const override { return h5; }
    QColor heading6() const override { return h6; }
    QColor body() const override { return bodyColor; }
    QColor code() const override { return codeColor; }
    QColor link() const override { return linkColor; }
    QColor quote() const override { return quoteColor; }
    QColor quoteStripe() const override { return quoteStripeColor; }
    QColor thematicBreak() const override { return thematicBreakColor; }
    QColor listItemPrefix() const override { return listItemPrefixColor; }
    QColor codeBlockBackground() const override { return codeBlockBackgroundColor; }

    // The fields cannot take the names of their roles, since those names belong to the getters.
    // Fields are initialized in the order declared here, which the constructor's list follows.
    QColor h1, h2, h3, h4, h5, h6, bodyColor, codeColor, linkColor, quoteColor, quoteStripeColor, thematicBreakColor,
        listItemPrefixColor, codeBlockBackgroundColor;
};

struct StaticFontCollection : FontCollection {
    // Nine fonts of one type, in the order of FontCollection's roles; here too a swapped pair
    // compiles.
    StaticFontCollection(QFont heading1, QFont heading2, QFont heading3, QFont heading4, QFont heading5, QFont heading6,
                         QFont body, QFont code, QFont listItemPrefix)
        : h1(heading1), h2(heading2), h3(heading3), h4(heading4), h5(heading5), h6(heading6), bodyFont(body),
          codeFont(code), listItemPrefixFont(listItemPrefix)
    {}
    QFont heading1() const override { return h1; }
    QFont heading2() const override { return h2; }
    QFont heading3() const override { return h3; }
    QFont heading4() const override { return h4; }
    QFont heading5() const override { return h5; }
    QFont heading6() const override { return h6; }
    QFont body() const override { return bodyFont; }
    QFont code() const override { return codeFont; }
    QFont listItemPrefix() const override { return listItemPrefixFont; }

    // A QFont copy shares its data until one side changes, so returning these by value is cheap,
    // and a caller that alters its copy does not touch the field.
    QFont h1, h2, h3, h4, h5, h6, bodyFont, codeFont, listItemPrefixFont;
};

// Built without arguments with the module's spacing defaults; the six headings share one style.
struct StaticParagraphStyleCollection : ParagraphStyleCollection {
    // After this constructor no field is null. Code that assigns a field later must keep it so if
    // callers use the result without a check.
    StaticParagraphStyleCollection();
    // Repeated calls return the same object until the field is replaced, unlike
    // ListItemParagraphStyler, which makes a new style each time.
    ParagraphStyleRef heading1() const override { return h1; }
    ParagraphStyleRef heading2() const override { return h2; }
    ParagraphStyleRef heading3() const override { return h3; }
    ParagraphStyleRef heading4() const override { return h4; }
    ParagraphStyleRef heading5() const override { return h5; }
    ParagraphStyleRef heading6() const override { return h6; }
    ParagraphStyleRef body() const override { return bodyStyle; }
    ParagraphStyleRef code() const override { return codeStyle; }

    // The headings have a pointer each although they start out sharing one style, so a single
    // level can be given its own by assigning only that field.
    ParagraphStyleRef h1, h2, h3, h4, h5, h6, bodyStyle, codeStyle;
};

} // namespace tern
