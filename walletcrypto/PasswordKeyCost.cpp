/*
 * Chooses how many PBKDF2 iterations a new password key gets. A count set for testing wins over
 * everything else; otherwise passwordKeyIterations turns a time budget into a count through a
 * speed measured on this machine, and the public-password variant takes the minimum.
 */
#include "walletcrypto/PasswordKeyCost.h"

#include "walletcrypto/Pbkdf2.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <time.h>

namespace {

std::atomic<uint32_t> g_testingIterations{0};

// This thread's processor time in milliseconds: a busy machine must not make the count smaller.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// Iterations per millisecond of processor time, from derivations run for at least 20 ms.
double measureIterationsPerMillisecond()
{
    constexpr uint32_t kRound = 2000;
    const uint8_t password[32] = {};
    const uint8_t salt[32] = {1};
    // Same length as the real password key: 32 bytes take two 20-byte HMAC-SHA1 blocks, so an
    // iteration costs as much here as in real use.
    uint8_t key[32];
    uint64_t iterations = 0;
    const double start = threadMilliseconds();
    double elapsed = 0;
    do {
        pbkdf2HmacSha1(password, sizeof password, salt, sizeof salt, key, sizeof key, kRound);
        iterations += kRound;
        elapsed = threadMilliseconds() - start;
    } while (elapsed < 20);
    return double(iterations) / elapsed;
}

} // namespace

uint32_t timedPasswordKeyIterations(uint32_t milliseconds)
{
    static const double rate = measureIterationsPerMillisecond();
    const double wanted = rate * double(milliseconds);
    // At 3000 iterations per millisecond, 100 ms gives 300000; at 100 it gives 10000, which is
    // raised to 20000. Clamping before the cast keeps the value within uint32_t.
    return uint32_t(std::clamp(wanted, double(kMinPasswordKeyIterations), double(kMaxPasswordKeyIterations)));
}

uint32_t passwordKeyIterations()
{
    if (const uint32_t testing = g_testingIterations)
        return testing;
    uint32_t milliseconds = kPasswordKeyMilliseconds;
    if (const char* given = std::getenv("KESTRIN_PASSWORD_KEY_MS"); given && *given) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(given, &end, 10);
        // The text must be a number to its end: "250ms" is ignored and the default of 100 stays.
        if (end && *end == 0)
            milliseconds = uint32_t(std::min(value, 60000ul));
    }
    if (milliseconds == 0)
        return kMinPasswordKeyIterations;
    return timedPasswordKeyIterations(milliseconds);
}

uint32_t publicPasswordKeyIterations()
{
    if (const uint32_t testing = g_testingIterations)
        return testing;
    return kMinPasswordKeyIterations;
}

void setPasswordKeyIterationsForTesting(uint32_t iterations) { g_testingIterations = iterations; }
