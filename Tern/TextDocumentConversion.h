#pragma once
#include "Tern/AttributedString.h"
#include "Tern/TernAttributes.h"

#include <QMetaType>
#include <QTextFormat>

class QTextDocument;

Q_DECLARE_METATYPE(tern::BlockBackgroundColorAttribute)
Q_DECLARE_METATYPE(tern::QuoteStripeAttribute)
Q_DECLARE_METATYPE(tern::ThematicBreakAttribute)

namespace tern {

// Where the character formats of a converted document keep the styler's custom values.
enum TernTextProperty {
    blockBackgroundColorProperty = QTextFormat::UserProperty + 0x7e10,
    quoteStripeProperty,
    thematicBreakProperty,
};

// Fills the (empty) document with the string: a block per paragraph, block formats from the
// paragraph styles, character formats from fonts, colours, links and the custom values. A paragraph
// marked as an HTML block is drawn as Qt's rich text draws that HTML; one that draws nothing (a
// comment) is left out.
void writeToTextDocument(const AttributedString& string, QTextDocument& document);

// Reads a document back: fonts, colours, links and block formats; blocks end with a line feed.
AttributedString attributedStringFromTextDocument(const QTextDocument& document);

} // namespace tern
