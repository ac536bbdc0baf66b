/*
 * Sets the default paragraph styles: headings have space below only, body text also above and
 * between lines, code above and below.
 */
#include "Tern/StylerCollections.h"

namespace tern {

StaticParagraphStyleCollection::StaticParagraphStyleCollection()
{
    ParagraphStyle heading;
    heading.paragraphSpacing = 8;
    // One immutable object serves all six, so giving h1 another style later leaves the rest
    // unchanged.
    h1 = h2 = h3 = h4 = h5 = h6 = makeParagraphStyle(heading);

    ParagraphStyle body;
    body.paragraphSpacingBefore = 8;
    body.paragraphSpacing = 8;
    body.lineSpacing = 8;
    bodyStyle = makeParagraphStyle(body);

    ParagraphStyle code;
    code.paragraphSpacingBefore = 8;
    code.paragraphSpacing = 8;
    codeStyle = makeParagraphStyle(code);
}

} // namespace tern
