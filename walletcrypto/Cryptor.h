#pragma once
#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/Rc4Context.h"

#include <cstdint>

namespace DBWallet {

// Encryption types: 0 to 4 are RC4 with 5, 7, 8, 16 or 32 key bytes; 5 is AES-256-CBC.
constexpr uint32_t kEncryptionTypeAes = 5;
constexpr int kKeyIdentitySize = 16;
// What setKey takes as identity: the 16 identity bytes and a 32-bit word kept beside them.
constexpr int kKeyIdentityBlockSize = 20;
constexpr int kCryptorKeySize = 32;

// The key of one open wallet and the encryption of its record data. Every encrypt and decrypt
// keys its cipher afresh, so calls never depend on each other. A cryptor without a key refuses
// to encrypt or decrypt. The key bytes are wiped when cleared or destroyed.
class Cryptor {
public:
    Cryptor();
    virtual ~Cryptor();
    Cryptor(const Cryptor&) = delete;
    Cryptor& operator=(const Cryptor&) = delete;

    virtual bool isKeySet() const;
    virtual uint32_t getEncryptionType() const;
    // Does not touch the key.
    virtual void setEncryptionType(uint32_t type);
    // Key identity = MD5 and key = SHA-256 of "Rozorod:" and at most the first 47 characters of
    // the password; key record identifier 0.
    virtual void setPassword(const wchar_t* password);
    virtual void resetKey();
    virtual void setKey(const uint8_t identity[kKeyIdentityBlockSize], const uint8_t key[kCryptorKeySize],
                        uint64_t keyRecordId);
    // Copies out the 32-byte key and, when asked, the key record identifier.
    virtual void getKey(uint8_t key[kCryptorKeySize], uint64_t* keyRecordId) const;
    // Zeroes the key state; the encryption type stays.
    virtual void clearKey();
    // What encryption adds to the length: 16 for AES, 0 for RC4.
    virtual uint32_t blockOverhead() const;
    // AES: `aesCbcEncryptPadded`; RC4: `length` bytes, which `capacity` must hold.
    virtual bool encrypt(const uint8_t* input, uint8_t* output, int64_t length, int64_t capacity);
    // AES: `aesCbcDecrypt`; RC4: `length` bytes, reported through outLength when given.
    virtual bool decrypt(const uint8_t* input, uint8_t* output, int64_t length, int64_t* outLength);

    // The starting type of every cryptor and the highest type this program accepts.
    static uint32_t defaultEncryptionType();

protected:
    bool m_keySet = false;
    uint8_t m_keyIdentity[kKeyIdentitySize] = {};
    uint32_t m_identityWord = 0; // stored, copied and wiped with the key, never read
    uint8_t m_key[kCryptorKeySize] = {};
    uint64_t m_keyRecordId = 0;
    uint32_t m_encryptionType;

private:
    // Keys the RC4 cipher of the current type afresh; false for a type that is not RC4.
    bool keyRc4();

    Rc4Context m_rc4;
    AesCbcContext m_aes;
};

} // namespace DBWallet
