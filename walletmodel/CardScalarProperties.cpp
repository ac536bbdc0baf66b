/*
 * Packs nine display switches into one flags word and unpacks them again. Both directions walk the
 * same table of bits and members, so a switch added there is read and written alike. The scaling
 * type is not stored itself but derived from two of the switches.
 */
#include "walletmodel/CardScalarProperties.h"

#include <array>
#include <utility>

// The switches of the display-flags word with their bits.
const std::array<std::pair<uint16_t, bool CardScalarProperties::*>, 9>& CardScalarProperties::flagSwitches()
{
    static const std::array<std::pair<uint16_t, bool CardScalarProperties::*>, 9> switches{{
        {kRemembersHiddenFieldState, &CardScalarProperties::m_doesRememberHiddenFieldState},
        {kHiddenFieldShowing, &CardScalarProperties::m_hasHiddenFieldShowing},
        {kRoundCorners, &CardScalarProperties::m_hasRoundCorners},
        {kBorder, &CardScalarProperties::m_hasBorder},
        {kScrollBars, &CardScalarProperties::m_hasScrollBars},
        {kIconShowing, &CardScalarProperties::m_hasIconShowing},
        {kStandardAppearance, &CardScalarProperties::m_hasStandardAppearance},
        {kScalesDownToFill, &CardScalarProperties::m_scalesDownToFill},
        {kDontScale, &CardScalarProperties::m_dontScale},
    }};
    return switches;
}

uint16_t CardScalarProperties::flags() const
{
    uint16_t word = 0;
    // Example: with only border (0x0008) and icon (0x0040) on, the word is 0x0048.
    for (const auto& [bit, field] : flagSwitches())
        if (this->*field)
            word |= bit;
    return word;
}

void CardScalarProperties::setFlags(uint32_t flags)
{
    // A bit that the table does not list, such as 0x0010, is ignored and will be missing from the
    // next flags().
    for (const auto& [bit, field] : flagSwitches())
        this->*field = (flags & bit) != 0;
}

uint32_t CardScalarProperties::downScalingType() const
{
    // A stored word may hold both scaling bits (0x0300); not scaling then wins and the type is 2.
    if (m_dontScale)
        return 2;
    return m_scalesDownToFill ? 1 : 0;
}

void CardScalarProperties::setDownScalingType(uint32_t type)
{
    if (type > 2)
        return;
    // At most one of the two switches is on afterwards; type 0 clears both.
    m_scalesDownToFill = type == 1;
    m_dontScale = type == 2;
}
