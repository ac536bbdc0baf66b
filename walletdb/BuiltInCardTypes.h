#pragma once
#include "walletdb/CardTypeDefinition.h"

#include <cstdint>

namespace DBWallet {

// Lookups in the table of built-in card types. A type number that is not in the table answers
// the default entry (General Purpose).
const CardTypeDefinition& findCardTypeDefinition(uint32_t cardType);

// The definition whose id equals the low 16 bits of the field id, or null.
const FieldDefinition* findFieldDefinition(uint32_t cardType, uint32_t fieldId);

// The field's type in the card type's definition; Text (0) when it has none.
[[nodiscard]] uint32_t getFieldTypeForCardType(uint32_t cardType, uint32_t fieldId);

int16_t getDefaultIconForCardType(uint32_t cardType);

// The localized name of the card type, loaded on first use; empty when the key has no text.
const wchar_t* getCardTypeName(uint32_t cardType);

} // namespace DBWallet
