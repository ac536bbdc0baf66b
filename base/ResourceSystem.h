#pragma once
#include "base/CRefCount.h"

#include <cstdint>

namespace cpplib {

// Localized texts of the core's message keys.
class ResourceSystem : public CRefCount {
public:
    virtual bool loadString(const wchar_t* key, wchar_t* buffer, int size) = 0;
    virtual uint32_t getStringLength(const wchar_t* key) = 0;
};

} // namespace cpplib
