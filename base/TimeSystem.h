#pragma once
#include "base/CRefCount.h"

#include <cstdint>

namespace cpplib {

// Times are 64-bit counts of 100-nanosecond units since 1601-01-01 UTC.
class TimeSystem : public CRefCount {
public:
    virtual void now(uint64_t& time) = 0;
    virtual void nowLocal(uint64_t& time) = 0;
    virtual uint32_t nowSeconds() = 0;
    virtual uint32_t nowLocalSeconds() = 0;
    virtual void nowFields(int fields[8], bool utc) = 0;
    virtual void formatDate(const uint64_t& time, wchar_t* buffer, int size, bool withTime, bool toLocal) = 0;
};

} // namespace cpplib
