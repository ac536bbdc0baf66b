#pragma once
#include "base/CRefCount.h"

#include <cstdint>

namespace cpplib {

class FolderSystem : public CRefCount {
public:
    // buffer holds 260 wide characters.
    virtual bool getFolderPath(uint32_t kind, wchar_t* buffer, const wchar_t* subPath, bool create) = 0;
};

} // namespace cpplib
