#pragma once
#include <cstdint>

// The connect time-out of the set-up's exchanges with a phone (probe, pairing, listing), in seconds;
// process-wide, 5 until set.
uint32_t getFtpConnectionTimeout();
// 0 restores 5.
void setFtpConnectionTimeout(uint32_t seconds);
