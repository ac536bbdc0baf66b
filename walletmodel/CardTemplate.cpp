/*
 * Names and compares card templates, with a template's name taking precedence over its card type,
 * which counts only where no name is set.
 */
#include "walletmodel/CardTemplate.h"

#include "walletmodel/CardDefinitions.h"

QString CardTemplate::cardTypeName() const
{
    return hasTemplateName() ? m_templateName : CardDefinitions::sharedDefinitions().nameForCardId(m_cardType);
}

bool CardTemplate::isEqual(const CardTemplate& other) const
{
    if (hasTemplateName())
        return m_templateName == other.m_templateName;
    if (other.hasTemplateName())
        return false;
    return m_cardType == other.m_cardType;
}
