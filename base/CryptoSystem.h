#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <cstdint>

namespace cpplib {

// AES-256-CBC with a zero IV and PKCS#7 padding, in place; every call starts afresh.
class Encryptor : public CRefCount {
public:
    virtual bool encrypt(uint8_t* buffer, uint32_t capacity, uint32_t length, uint32_t* outLength) = 0;
    virtual bool decrypt(uint8_t* buffer, uint32_t length, uint32_t* outLength) = 0;
    virtual TCRefPtr<Encryptor> clone() = 0;
};

class CryptoSystem : public CRefCount {
public:
    virtual TCRefPtr<Encryptor> createEncryptor(const uint8_t* key, int keyLength) = 0;
    virtual bool probeAesSupport() = 0;
    virtual bool isAesAllowed() = 0;
    virtual bool getRandomBytes(uint8_t* buffer, int count) = 0;
    virtual uint32_t getRandom32() = 0;
    virtual int reserved() = 0;
};

} // namespace cpplib
