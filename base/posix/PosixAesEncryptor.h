#pragma once
#include "base/CryptoSystem.h"

namespace platformlibposix {

// AES-256-CBC with PKCS#7 padding over OpenSSL. Every call starts from a zero initialisation
// vector, so no call depends on an earlier one. Data is processed in place.
class PosixAesEncryptor : public cpplib::Encryptor {
public:
    static constexpr int kKeySize = 32;

    explicit PosixAesEncryptor(const uint8_t* key);
    ~PosixAesEncryptor() override;

    // Fails when the capacity cannot hold the padded result (always at least one byte longer).
    bool encrypt(uint8_t* buffer, uint32_t capacity, uint32_t length, uint32_t* outLength) override;
    // Fails on a length that is not a whole number of blocks, a wrong key or damaged padding.
    bool decrypt(uint8_t* buffer, uint32_t length, uint32_t* outLength) override;
    cpplib::TCRefPtr<cpplib::Encryptor> clone() override;

private:
    bool run(bool encrypting, uint8_t* buffer, uint32_t length, uint32_t& outLength) const;

    uint8_t m_key[kKeySize];
};

} // namespace platformlibposix
