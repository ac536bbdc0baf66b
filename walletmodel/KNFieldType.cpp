/*
 * Looks the name up in CardDefinitions on each call, storing only the number.
 */
#include "walletmodel/KNFieldType.h"

#include "walletmodel/CardDefinitions.h"

QString KNFieldType::typeName() const { return CardDefinitions::fieldTypeName(m_type); }
