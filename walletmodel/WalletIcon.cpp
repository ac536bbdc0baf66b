/*
 * Supplies the default category icon and compares two icons, the left one's number deciding which
 * rule applies.
 */
#include "walletmodel/WalletIcon.h"

#include "walletmodel/WalletModelConstants.h"

WalletIcon WalletIcon::defaultCategoryIcon() { return WalletIcon(kDefaultCategoryIconNumber); }

bool WalletIcon::isEqual(const WalletIcon& other) const
{
    if (m_iconNumber == -1)
        return !m_iconName.isNull() && !other.m_iconName.isNull() && m_iconName == other.m_iconName;
    return m_iconNumber == other.m_iconNumber;
}
