#include "walletcrypto/PasswordKeyCost.h"

#include "walletcrypto/Pbkdf2.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Iterations per millisecond, from derivations run for at least 20 ms.
double measureIterationsPerMillisecond()
{
    using Clock = std::chrono::steady_clock;
    constexpr uint32_t kRound = 2000;
    const uint8_t password[32] = {};
    const uint8_t salt[32] = {1};
    uint8_t key[32];
    uint64_t iterations = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
        pbkdf2HmacSha1(password, sizeof password, salt, sizeof salt, key, sizeof key, kRound);
        iterations += kRound;
        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    } while (elapsed < 20);
    return double(iterations) / elapsed;
}

} // namespace

uint32_t timedPasswordKeyIterations(uint32_t milliseconds)
{
    static const double rate = measureIterationsPerMillisecond();
    const double wanted = rate * double(milliseconds);
    return uint32_t(std::clamp(wanted, double(kMinPasswordKeyIterations), double(kMaxPasswordKeyIterations)));
}

uint32_t passwordKeyIterations()
{
    uint32_t milliseconds = kPasswordKeyMilliseconds;
    if (const char* given = std::getenv("KESTRIN_PASSWORD_KEY_MS"); given && *given) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(given, &end, 10);
        if (end && *end == 0)
            milliseconds = uint32_t(std::min(value, 60000ul));
    }
    if (milliseconds == 0)
        return kMinPasswordKeyIterations;
    return timedPasswordKeyIterations(milliseconds);
}
