#pragma once
#include "base/CRefCount.h"

namespace cpplib {

// Conversions between the user's code page and wide text.
class CharSystem : public CRefCount {
public:
    virtual int multiByteToWide(const char* source, int sourceLength, wchar_t* destination, int capacity) = 0;
    virtual int wideToMultiByte(const wchar_t* source, int sourceLength, char* destination, int capacity) = 0;
};

} // namespace cpplib
