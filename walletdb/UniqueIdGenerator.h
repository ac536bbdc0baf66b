#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace DBWallet {

// Makes 64-bit identifiers: bits 63-32 the time in seconds since 1970 (UTC), bits 31-24 the low
// byte of a running counter, bits 23-12 and 11-0 two random 12-bit numbers. Thread-safe; never
// hands out an identifier twice within one second of its clock, however many are asked for.
class UniqueIdGenerator {
public:
    using Clock = std::function<uint32_t()>;  // seconds since 1970, UTC
    using Random = std::function<uint32_t()>; // uniform 32-bit numbers

    UniqueIdGenerator(Clock clock, Random random);
    uint64_t next();

private:
    Clock m_clock;
    Random m_random;
    std::mutex m_mutex;
    uint32_t m_counter = 0;
    uint32_t m_second = 0;
    std::unordered_set<uint64_t> m_issuedThisSecond;
};

} // namespace DBWallet
