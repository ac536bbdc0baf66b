/*
 * Translates field types to their XML names and back through one table, where the position is the
 * type, so a moved or inserted entry changes what existing documents mean.
 */
#include "walletmodel/xml/WalletXmlFieldTypes.h"

#include <iterator>

namespace WalletXmlFieldTypes {
namespace {

constexpr const char* kNames[] = {"normal",  "hidden", "web",         "email",        "phone",
                                  "table",   "logo",   "fillgateurl", "fillgateuser", "fillgatepassword",
                                  "numeric", "date"};

} // namespace

const char* name(uint16_t type) { return type < std::size(kNames) ? kNames[type] : nullptr; }

std::optional<uint16_t> type(const std::string& name)
{
    // Names compare exactly, letter case included: "Web" finds nothing.
    for (uint16_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i])
            return i;
    return std::nullopt;
}

} // namespace WalletXmlFieldTypes
