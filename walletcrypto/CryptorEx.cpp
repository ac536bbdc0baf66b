/*
 * Adds a platform AES encryptor to the key state of Cryptor and keeps the two in step. Setting a
 * key replaces the encryptor, clearing drops it and copying clones it. The platform calls work in
 * place in the output buffer and fall back to the inherited encrypt and decrypt when no encryptor
 * is held, the type is not AES or the size exceeds 32 bits.
 */
#include "walletcrypto/CryptorEx.h"

#include "base/SecureWipe.h"
#include "walletcrypto/PlatformAes.h"

#include <cstring>

namespace DBWallet {

// The base is default-constructed because its copy constructor is deleted; copyFrom then fills in
// the state.
CryptorEx::CryptorEx(const CryptorEx& source) : Cryptor() { copyFrom(source); }

CryptorEx& CryptorEx::operator=(const CryptorEx& source)
{
    // copyFrom begins by clearing this object, so a self-assignment would destroy the key it is
    // about to copy.
    if (this != &source)
        copyFrom(source);
    return *this;
}

void CryptorEx::setKey(const uint8_t identity[kKeyIdentityBlockSize], const uint8_t key[kCryptorKeySize],
                       uint64_t keyRecordId)
{
    Cryptor::setKey(identity, key, keyRecordId);
    // An encryptor of the previous key must never outlive it.
    m_platformEncryptor = nullptr;
    // Created whatever the current type is, so a later switch to AES finds it ready; usesPlatform
    // checks the type at each call.
    if (platformOffersAes())
        m_platformEncryptor = createPlatformEncryptor(key);
}

void CryptorEx::clearKey()
{
    m_platformEncryptor = nullptr;
    Cryptor::clearKey();
}

void CryptorEx::copyFrom(const CryptorEx& source)
{
    clearKey();
    if (platformOffersAes() && source.m_platformEncryptor)
        m_platformEncryptor = source.m_platformEncryptor->clone();
    std::memcpy(m_keyIdentity, source.m_keyIdentity, sizeof m_keyIdentity);
    m_identityWord = source.m_identityWord;
    std::memcpy(m_key, source.m_key, sizeof m_key);
    m_keyRecordId = source.m_keyRecordId;
    m_keySet = source.m_keySet;
    m_encryptionType = source.m_encryptionType;
}

bool CryptorEx::usesPlatform() const
{
    return m_keySet && m_encryptionType == kEncryptionTypeAes && m_platformEncryptor;
}

bool CryptorEx::encryptPlatform(const uint8_t* input, uint8_t* output, int64_t length, int64_t capacity)
{
    // The platform counts in 32 bits; beyond that our own AES gives the same bytes.
    if (!usesPlatform() || capacity > int64_t(UINT32_MAX))
        return encrypt(input, output, length, capacity);
    if (!input || !output || length < 0 || capacity < length)
        return false;
    // memmove, since input and output may overlap.
    if (input != output)
        std::memmove(output, input, size_t(length));
    // With length 20 and capacity 32, bytes 20 to 31 are zeroed before the platform gets the
    // buffer.
    std::memset(output + length, 0, size_t(capacity - length));
    return m_platformEncryptor->encrypt(output, uint32_t(capacity), uint32_t(length), nullptr);
}

bool CryptorEx::decryptPlatform(const uint8_t* input, uint8_t* output, int64_t length, int64_t* outLength)
{
    if (!usesPlatform() || length > int64_t(UINT32_MAX))
        return decrypt(input, output, length, outLength);
    if (!input || !output || length < 0)
        return false;
    if (input != output)
        std::memmove(output, input, size_t(length));
    uint32_t plainLength = 0;
    // A reported length above `length` counts as failure; otherwise the subtraction below would go
    // negative and clear far too much.
    if (!m_platformEncryptor->decrypt(output, uint32_t(length / 16 * 16), &plainLength) || plainLength > length) {
        // Whatever the platform left is no plaintext anyone may read.
        cpplib::secureWipe(output, size_t(length));
        return false;
    }
    // For length 35 the platform decrypts 32 bytes. If 20 are plaintext, bytes 20 to 34 are
    // zeroed, including the three left over from the input.
    std::memset(output + plainLength, 0, size_t(length - plainLength));
    if (outLength)
        *outLength = plainLength;
    return true;
}

} // namespace DBWallet
