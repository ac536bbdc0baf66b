#pragma once
#include <cstdint>

namespace DBWallet {

// Field types of card fields, in the order of their names.
enum FieldType : uint32_t {
    FieldTypeText = 0,
    FieldTypeHidden = 1,
    FieldTypeWebLink = 2,
    FieldTypeEmail = 3,
    FieldTypePhoneNumber = 4,
    FieldTypeTable = 5,
    FieldTypeLogo = 6,
    FieldTypeFillgateWebLink = 7,
    FieldTypeFillgateUsername = 8,
    FieldTypeFillgatePassword = 9,
    FieldTypeNumeric = 10,
    FieldTypeDate = 11,
};

// One field of a built-in card type.
struct FieldDefinition {
    uint32_t fieldId;
    uint32_t fieldType;
    const wchar_t* labelKey;
    const wchar_t* const* choiceKeys; // null when the field offers no choices
    uint32_t choiceCount;
};

// One built-in card type: its number, the key of its name, its default icon and its fields in
// display order.
struct CardTypeDefinition {
    uint32_t type;
    const wchar_t* nameKey;
    int16_t defaultIcon;
    const FieldDefinition* fields;
    uint32_t fieldCount;
};

// The table generated at build time from resources/BuiltInCardTypes.json.
extern const CardTypeDefinition kBuiltInCardTypes[];
extern const uint32_t kBuiltInCardTypeCount;
// The entry used for any type number that is not in the table.
extern const CardTypeDefinition& kDefaultCardTypeDefinition;

} // namespace DBWallet
