#pragma once
#include <cstdint>
#include <string>

namespace DBWallet {

class DDRecord;

// The value of a text field as wide text, empty when the field is absent. Surrogate pairs are
// joined; an unpaired surrogate is kept as it is, so no text is ever dropped.
std::wstring recordText(const DDRecord& record, uint16_t id);
// The same for UTF-16 units that end at a 0 unit or after `available` units.
std::wstring textOfUnits(const uint16_t* units, uint32_t available);

} // namespace DBWallet
