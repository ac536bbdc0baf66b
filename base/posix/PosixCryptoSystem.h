#pragma once
#include "base/CryptoSystem.h"

#include <atomic>

namespace platformlibposix {

// Random bytes from the kernel (getrandom) and the platform AES-256-CBC encryptor.
class PosixCryptoSystem : public cpplib::CryptoSystem {
public:
    // A new encryptor for a 32-byte key; null for any other length.
    cpplib::TCRefPtr<cpplib::Encryptor> createEncryptor(const uint8_t* key, int keyLength) override;
    // Asks the platform probe once and keeps its answer.
    bool probeAesSupport() override;
    bool isAesAllowed() override { return true; }
    bool getRandomBytes(uint8_t* buffer, int count) override;
    uint32_t getRandom32() override;
    int reserved() override { return 0; }

private:
    std::atomic<bool> m_asked{false};
    std::atomic<bool> m_aesSupported{false};
};

} // namespace platformlibposix
