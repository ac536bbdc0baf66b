/*
 * Lets callers query flags by wide name, the value returned through a reference.
 */
#pragma once
#include "base/CRefCount.h"

namespace cpplib {

class DebugFlagSystem : public CRefCount {
public:
    virtual bool getFlag(const wchar_t* name, int& value) = 0;
    virtual bool isFlagSet(const wchar_t* name, bool& set) = 0;
};

} // namespace cpplib
