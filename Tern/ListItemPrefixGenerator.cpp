/*
 * Builds the prefixes of one list in the constructor; next() then moves a position through them.
 */
#include "Tern/ListItemPrefixGenerator.h"

namespace tern {

StaticListItemPrefixGenerator::StaticListItemPrefixGenerator(const ListType& listType, int numberOfItems, int)
{
    const auto* ordered = std::get_if<OrderedList>(&listType);
    for (int i = 0; i < numberOfItems; ++i) {
        // The sum is taken in 64 bits, so a start near the int limit does not overflow; start 3
        // gives "3.", "4.", "5.".
        if (ordered)
            m_prefixes.append(QString::number(qint64(ordered->start) + i) + QLatin1Char('.'));
        else
            m_prefixes.append(QString(QChar(0x2022)));
    }
}

std::optional<QString> StaticListItemPrefixGenerator::next()
{
    if (m_position >= m_prefixes.size())
        return std::nullopt;
    return m_prefixes[m_position++];
}

} // namespace tern
