#pragma once
#include "base/TimeSystem.h"

namespace platformlibposix {

// Current time, calendar fields and short date texts of the user's locale.
class PosixTimeSystem : public cpplib::TimeSystem {
public:
    void now(uint64_t& time) override;
    void nowLocal(uint64_t& time) override;
    uint32_t nowSeconds() override;
    uint32_t nowLocalSeconds() override;
    void nowFields(int fields[8], bool utc) override;
    void formatDate(const uint64_t& time, wchar_t* buffer, int size, bool withTime, bool toLocal) override;
};

} // namespace platformlibposix
