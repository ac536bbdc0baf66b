#pragma once
#include <cstdint>

// Wall-clock seconds since 1970; tests install a clock of their own.
class AppClock {
public:
    virtual ~AppClock() = default;
    virtual int64_t now() = 0;
};
