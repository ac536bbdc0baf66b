#pragma once
#include "base/DebugFlagSystem.h"

namespace platformlibposix {

// Switches for diagnostics, read from the user defaults under "DebugFlags_" + name.
class PosixDebugFlagSystem : public cpplib::DebugFlagSystem {
public:
    // The flag's integer value, 0 when absent; returns whether it is present.
    bool getFlag(const wchar_t* name, int& value) override;
    // set is true only when the flag is present and not 0; returns whether it is present.
    bool isFlagSet(const wchar_t* name, bool& set) override;
};

} // namespace platformlibposix
