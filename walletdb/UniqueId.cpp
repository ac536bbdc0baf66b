#include "walletdb/UniqueId.h"

#include "base/PlatformFactory.h"
#include "walletdb/UniqueIdGenerator.h"

#include <memory>
#include <random>

namespace DBWallet {

namespace {

uint32_t platformSeconds()
{
    cpplib::TCRefPtr<cpplib::TimeSystem> time = GetPlatform()->getTimeSystem();
    return time ? time->nowSeconds() : 0;
}

// The process's generator, seeded once from the platform's random bytes.
UniqueIdGenerator& processGenerator()
{
    static UniqueIdGenerator generator = [] {
        uint32_t seed[4] = {};
        if (cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem())
            crypto->getRandomBytes(reinterpret_cast<uint8_t*>(seed), int(sizeof seed));
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        auto engine = std::make_shared<std::mt19937>(sequence);
        return UniqueIdGenerator(platformSeconds, [engine] { return uint32_t((*engine)()); });
    }();
    return generator;
}

} // namespace

uint64_t newUniqueId() { return processGenerator().next(); }

uint64_t newUniqueIdThunk() { return newUniqueId(); }

} // namespace DBWallet
