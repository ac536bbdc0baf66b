/*
 * Wraps a data key by encrypting random bytes and the key together, and unwraps it by decrypting
 * and keeping only the key part. Temporary plaintext is wiped before either function returns.
 */
#include "walletcrypto/KeyWrapping.h"

#include "base/SecureWipe.h"
#include "walletcrypto/AesCbcContext.h"

#include <cstring>

namespace {

constexpr uint32_t kPlainSize = kWrapRandomSize + kDataKeySize;

} // namespace

bool wrapDataKey(const uint8_t passwordKey[32], const uint8_t dataKey[kDataKeySize],
                 const uint8_t random[kWrapRandomSize], uint8_t wrapped[kWrappedKeySize])
{
    uint8_t plain[kPlainSize];
    std::memcpy(plain, random, kWrapRandomSize);
    std::memcpy(plain + kWrapRandomSize, dataKey, kDataKeySize);
    AesCbcContext aes;
    aes.setKey(passwordKey);
    // The 48 plain bytes are already whole blocks, so padding adds another 16 and fills the 64
    // exactly.
    const bool wrappedOk = aesCbcEncryptPadded(aes, plain, wrapped, kPlainSize, kWrappedKeySize);
    cpplib::secureWipe(plain, sizeof plain);
    return wrappedOk;
}

bool unwrapDataKey(const uint8_t passwordKey[32], const uint8_t* wrapped, uint32_t wrappedLength,
                   uint8_t dataKey[kDataKeySize])
{
    // Zeroed up front, so every failing return leaves no key behind.
    std::memset(dataKey, 0, kDataKeySize);
    if (!wrapped || wrappedLength != kWrappedKeySize)
        return false;
    uint8_t buffer[kWrappedKeySize];
    AesCbcContext aes;
    aes.setKey(passwordKey);
    int64_t plainLength = 0;
    // The length must be 48 as well, because padding can look valid by chance and give another
    // length.
    const bool unwrapped =
        aesCbcDecrypt(aes, wrapped, buffer, kWrappedKeySize, &plainLength) && plainLength == int64_t(kPlainSize);
    if (unwrapped)
        std::memcpy(dataKey, buffer + kWrapRandomSize, kDataKeySize);
    cpplib::secureWipe(buffer, sizeof buffer);
    return unwrapped;
}
