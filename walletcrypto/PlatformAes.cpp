/*
 * Asks the platform's crypto system about AES and creates encryptors from it. The yes or no answer
 * is cached in one atomic shared by all threads, while each encryptor request goes to the crypto
 * system afresh.
 */
#include "walletcrypto/PlatformAes.h"

#include "base/PlatformFactory.h"

#include <atomic>

namespace {

enum class Availability { NotAsked, Supported, NotSupported };
std::atomic<Availability> g_availability{Availability::NotAsked};

} // namespace

bool platformOffersAes()
{
    const Availability known = g_availability.load(std::memory_order_relaxed);
    if (known != Availability::NotAsked)
        return known == Availability::Supported;
    const cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    if (!crypto)
        return false; // no crypto service yet: ask again next time
    const bool offered = crypto->probeAesSupport() || crypto->isAesAllowed();
    // Relaxed order is enough, as no other data depends on the flag; threads that race here each
    // ask the platform.
    g_availability.store(offered ? Availability::Supported : Availability::NotSupported, std::memory_order_relaxed);
    return offered;
}

cpplib::TCRefPtr<cpplib::Encryptor> createPlatformEncryptor(const uint8_t key[32])
{
    const cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    if (!crypto)
        return nullptr;
    return crypto->createEncryptor(key, 32);
}
