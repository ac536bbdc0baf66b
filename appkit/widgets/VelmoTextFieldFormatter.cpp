/*
 * Checks a line edit's text by length and digits, then upper-cases accepted text in place.
 */
#include "appkit/widgets/VelmoTextFieldFormatter.h"

#include <algorithm>

QValidator::State VelmoTextFieldFormatter::validate(QString& input, int&) const
{
    if (input.size() > m_maximumLength)
        return Invalid;
    // Empty input passes, since all_of holds for no characters.
    if (m_numbersOnly && !std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Invalid;
    fixup(input);
    return Acceptable;
}

void VelmoTextFieldFormatter::fixup(QString& input) const
{
    if (m_displayAsUppercase)
        input = input.toUpper();
}
