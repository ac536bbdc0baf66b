#pragma once
#include <cstdint>

// Bounds of the PBKDF2-HMAC-SHA1 iteration count of a new password key: the count older files
// were made with, and a cap that keeps a slow machine from waiting minutes.
constexpr uint32_t kMinPasswordKeyIterations = 20000;
constexpr uint32_t kMaxPasswordKeyIterations = 10000000;
// How long one derivation of a new password key should take.
constexpr uint32_t kPasswordKeyMilliseconds = 100;

// The count that takes about the given processor time on this machine, within the bounds (the
// machine's speed is measured once per process).
uint32_t timedPasswordKeyIterations(uint32_t milliseconds);

// The count for a new password key: timed to kPasswordKeyMilliseconds, or to the milliseconds
// in KESTRIN_PASSWORD_KEY_MS when that is set (the test suites set 0, the minimum, so that their
// thousands of unlocks stay fast).
uint32_t passwordKeyIterations();

// The count for the key of a no-password wallet, whose password is public: the minimum.
uint32_t publicPasswordKeyIterations();

// Test support, never called by the program: new password keys (public ones too) take this count,
// down to 1, the least a stored count may be; 0 goes back to the counts above. Tests that are not
// about the count spend most of their processor time deriving keys at 20000 rounds.
void setPasswordKeyIterationsForTesting(uint32_t iterations);
