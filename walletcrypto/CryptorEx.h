#pragma once
#include "base/CryptoSystem.h"
#include "walletcrypto/Cryptor.h"

namespace DBWallet {

// The cryptor every wallet uses: a Cryptor that also holds the platform's AES encryptor for
// its key, when the platform offers one, for encryptPlatform and decryptPlatform.
class CryptorEx : public Cryptor {
public:
    CryptorEx() = default;
    // Copies the source's key state (see copyFrom).
    CryptorEx(const CryptorEx& source);
    CryptorEx& operator=(const CryptorEx& source);

    void setKey(const uint8_t identity[kKeyIdentityBlockSize], const uint8_t key[kCryptorKeySize],
                uint64_t keyRecordId) override;
    void clearKey() override;

    // Type 5 with a platform encryptor: the platform encrypts in place in the output; refused
    // when a buffer is missing, the length is negative or the capacity is below the length.
    // Otherwise `encrypt`.
    virtual bool encryptPlatform(const uint8_t* input, uint8_t* output, int64_t length, int64_t capacity);
    // Type 5 with a platform encryptor: the length rounded down to whole blocks is decrypted in
    // place in the output, the rest of the `length` bytes zeroed. On failure the output is
    // zeroed and outLength is not written. Otherwise `decrypt`.
    virtual bool decryptPlatform(const uint8_t* input, uint8_t* output, int64_t length, int64_t* outLength);

    // Clears this key, takes a clone of the source's platform encryptor (when the platform offers
    // AES), then the source's key identity, key, key record identifier, key-set flag and type.
    void copyFrom(const CryptorEx& source);

private:
    bool usesPlatform() const;

    cpplib::TCRefPtr<cpplib::Encryptor> m_platformEncryptor;
};

} // namespace DBWallet
