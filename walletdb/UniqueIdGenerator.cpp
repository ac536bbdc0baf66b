#include "walletdb/UniqueIdGenerator.h"

#include <utility>

namespace DBWallet {

UniqueIdGenerator::UniqueIdGenerator(Clock clock, Random random)
    : m_clock(std::move(clock)), m_random(std::move(random))
{}

uint64_t UniqueIdGenerator::next()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const uint32_t second = m_clock();
    if (second != m_second) {
        m_second = second;
        m_issuedThisSecond.clear();
    }
    // The counter byte repeats every 256 identifiers, so a repeat of the random bits within the
    // second would repeat an identifier: draw again until it is new.
    for (;;) {
        const uint64_t r1 = m_random() % 4096;
        const uint64_t r2 = m_random() % 4096;
        const uint64_t counter = m_counter++ & 0xFF;
        const uint64_t id = (uint64_t(second) << 32) | (counter << 24) | (r1 << 12) | r2;
        if (m_issuedThisSecond.insert(id).second)
            return id;
    }
}

} // namespace DBWallet
