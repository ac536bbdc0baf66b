#pragma once
#include <cstdint>

namespace DBWallet {

// A list of named entries that the application shows by index: name, icon, identifier and card
// type of each. An index outside the list answers the first entry's value.
class StaticList {
public:
    StaticList() = default;
    StaticList(const StaticList&) = delete;
    StaticList& operator=(const StaticList&) = delete;
    virtual ~StaticList() = default;

    virtual const wchar_t* name(uint32_t n) = 0;
    virtual uint16_t icon(uint32_t n) = 0;
    virtual uint64_t id(uint32_t n) = 0;
    [[nodiscard]] virtual uint32_t count() = 0;
    [[nodiscard]] virtual uint32_t cardType(uint32_t n) = 0;
    // Reads the list anew; a result code.
    [[nodiscard]] virtual uint32_t loadList() = 0;
};

} // namespace DBWallet
