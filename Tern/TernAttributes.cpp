/*
 * Supplies the string name under which each custom attribute is stored in an attributed string;
 * each name is built on the first call and returned by reference after that.
 */
#include "Tern/TernAttributes.h"

namespace tern {

const QString& BlockBackgroundColorAttribute::key()
{
    static const QString key = QStringLiteral("blockBackgroundColor");
    return key;
}

const QString& QuoteStripeAttribute::key()
{
    static const QString key = QStringLiteral("quoteStripe");
    return key;
}

const QString& HtmlBlockAttribute::key()
{
    static const QString key = QStringLiteral("htmlBlock");
    return key;
}

const QString& ThematicBreakAttribute::key()
{
    static const QString key = QStringLiteral("thematicBreak");
    return key;
}

} // namespace tern
