#pragma once
#include <cstdint>

// Fixed numbers of the wallet model, answered by WalletDatabaseFile's class methods and used by
// the small model classes that cannot depend on the facade.
inline constexpr int32_t kDefaultCategoryIconNumber = 1;
inline constexpr uint32_t kDefaultCardType = 17;
inline constexpr uint32_t kCreditCardType = 0;
inline constexpr uint32_t kPictureCardType = 20;
// The field identifier of a card type's first field; a definition's "FieldId" is added to it.
inline constexpr uint32_t kCardFieldIdBaseOffset = 0x8016;
// The text fields of an emergency reset card's four keys.
inline constexpr uint32_t kResetKeyFieldIds[4] = {0x801D, 0x801E, 0x801F, 0x8020};
