#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The names under which a card field's own type travels in wallet XML ("type" of a "field").
// The index is the field type: 0 normal, 1 hidden, 2 web, 3 email, 4 phone, 5 table, 6 logo,
// 7 fillgateurl, 8 fillgateuser, 9 fillgatepassword, 10 numeric, 11 date.
namespace WalletXmlFieldTypes {

constexpr uint16_t DATE = 11;

// Null for a type without a name.
const char* name(uint16_t type);
// None for a name that is no type's.
std::optional<uint16_t> type(const std::string& name);

} // namespace WalletXmlFieldTypes
