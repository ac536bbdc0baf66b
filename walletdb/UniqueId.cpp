#include "walletdb/UniqueId.h"

#include "base/PlatformFactory.h"
#include "walletdb/UniqueIdGenerator.h"

#include <memory>
#include <random>

#include <unistd.h>

namespace DBWallet {

namespace {

uint32_t platformSeconds()
{
    cpplib::TCRefPtr<cpplib::TimeSystem> time = GetPlatform()->getTimeSystem();
    return time ? time->nowSeconds() : 0;
}

// Random numbers seeded from the platform's random bytes, afresh in each process: a forked child
// copies its parent's state, and would draw the parent's next numbers (and so its identifiers).
class ProcessRandom {
public:
    uint32_t operator()()
    {
        if (m_seededIn != getpid())
            seed();
        return uint32_t(m_engine());
    }

private:
    void seed()
    {
        uint32_t seed[4] = {};
        if (cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem())
            crypto->getRandomBytes(reinterpret_cast<uint8_t*>(seed), int(sizeof seed));
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        m_engine.seed(sequence);
        m_seededIn = getpid();
    }

    std::mt19937 m_engine;
    pid_t m_seededIn = 0;
};

// The process's generator; it draws its random numbers under its own lock.
UniqueIdGenerator& processGenerator()
{
    static UniqueIdGenerator generator = [] {
        auto random = std::make_shared<ProcessRandom>();
        return UniqueIdGenerator(platformSeconds, [random] { return (*random)(); });
    }();
    return generator;
}

} // namespace

uint64_t newUniqueId() { return processGenerator().next(); }

uint64_t newUniqueIdThunk() { return newUniqueId(); }

} // namespace DBWallet
