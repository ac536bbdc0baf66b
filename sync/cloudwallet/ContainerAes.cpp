/*
 * Encrypts and decrypts buffers in place with AES-CBC, through the platform's engine or the
 * program's own, and supplies random bytes. Both engines must produce the same format, since a
 * file written with one may be opened with the other. No IV is passed in, so callers put 16 random
 * bytes in front.
 */
#include "sync/cloudwallet/ContainerAes.h"

#include "base/PlatformFactory.h"
#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/PlatformAes.h"

namespace Sync {

AesEngine preferredAesEngine() { return platformOffersAes() ? AesEngine::Platform : AesEngine::Own; }

bool containerEncrypt(const uint8_t key[32], uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t& outLength,
                      AesEngine engine)
{
    // The own engine steps in only when no platform encryptor can be made; a failed platform
    // encryption is returned as it is.
    if (engine == AesEngine::Platform)
        if (const cpplib::TCRefPtr<cpplib::Encryptor> encryptor = createPlatformEncryptor(key))
            return encryptor->encrypt(buffer, capacity, length, &outLength);
    AesCbcContext context;
    context.setKey(key);
    if (!aesCbcEncryptPadded(context, buffer, buffer, length, capacity))
        return false;
    // Padding always adds 1 to 16 bytes: 20 become 32, and 16 become 32 too.
    outLength = length / 16 * 16 + 16;
    return true;
}

bool containerDecrypt(const uint8_t key[32], uint8_t* buffer, uint32_t length, uint32_t& outLength, AesEngine engine)
{
    if (engine == AesEngine::Platform)
        if (const cpplib::TCRefPtr<cpplib::Encryptor> encryptor = createPlatformEncryptor(key))
            return encryptor->decrypt(buffer, length, &outLength);
    AesCbcContext context;
    context.setKey(key);
    int64_t produced = 0;
    if (!aesCbcDecrypt(context, buffer, buffer, length, &produced))
        return false;
    outLength = uint32_t(produced);
    return true;
}

bool containerRandomBytes(uint8_t* buffer, uint32_t count)
{
    const cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    return crypto && crypto->getRandomBytes(buffer, int(count));
}

} // namespace Sync
