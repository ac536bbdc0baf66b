/*
 * Keeps a key expanded for both directions and adds or removes the padding around the CBC block
 * functions. Both operations start from a zero chaining value, so equal plaintexts under one key
 * give equal ciphertexts. An unkeyed context is caught by the block functions through its round
 * field, not by m_keySet.
 */
#include "walletcrypto/AesCbcContext.h"

#include "base/SecureWipe.h"

#include <cstring>

// The schedules have no initial values of their own; wiping them gives the round field 0 that
// marks them unusable.
AesCbcContext::AesCbcContext() { clear(); }

AesCbcContext::~AesCbcContext() { clear(); }

void AesCbcContext::clear()
{
    cpplib::secureWipe(&m_encrypt, sizeof m_encrypt);
    cpplib::secureWipe(&m_decrypt, sizeof m_decrypt);
    m_keySet = false;
}

void AesCbcContext::setKey(const uint8_t key[kAes256KeySize])
{
    aesExpandEncryptKey256(key, m_encrypt);
    aesExpandDecryptKey256(key, m_decrypt);
    m_keySet = true;
}

bool aesCbcEncryptPadded(const AesCbcContext& context, const uint8_t* input, uint8_t* output, int64_t length,
                         int64_t capacity)
{
    if (!input || !output || length < 0)
        return false;
    const int64_t wholeBlocks = length / kAesBlockSize;
    // A length of 20 gives 32 with 12 padding bytes of value 12; a length of 32 gives 48 with 16
    // bytes of value 16.
    const int64_t resultLength = wholeBlocks * kAesBlockSize + kAesBlockSize;
    if (capacity < resultLength)
        return false;

    // The last block: the 0 to 15 remaining bytes, filled up with the padding value.
    const int64_t remaining = length - wholeBlocks * kAesBlockSize;
    uint8_t last[kAesBlockSize];
    std::memcpy(last, input + wholeBlocks * kAesBlockSize, size_t(remaining));
    std::memset(last + remaining, int(kAesBlockSize - remaining), size_t(kAesBlockSize - remaining));

    uint8_t chain[kAesBlockSize] = {};
    // The chain carries the last ciphertext block from the first call into the second. With no
    // whole blocks the first call still checks the schedule.
    bool encrypted =
        aesCbcEncryptBlocks(context.encryptSchedule(), chain, input, output, size_t(wholeBlocks)) &&
        aesCbcEncryptBlocks(context.encryptSchedule(), chain, last, output + wholeBlocks * kAesBlockSize, 1);
    cpplib::secureWipe(last, sizeof last);
    if (!encrypted)
        return false;
    if (capacity > resultLength)
        std::memset(output + resultLength, 0, size_t(capacity - resultLength));
    return true;
}

bool aesCbcDecrypt(const AesCbcContext& context, const uint8_t* input, uint8_t* output, int64_t length,
                   int64_t* outLength)
{
    if (!input || !output || length <= 0 || length % kAesBlockSize != 0)
        return false;
    uint8_t chain[kAesBlockSize] = {};
    if (!aesCbcDecryptBlocks(context.decryptSchedule(), chain, input, output, size_t(length / kAesBlockSize)))
        return false;

    const uint8_t pad = output[length - 1];
    // Zero must be refused here, since the loop below would then check nothing. The upper bound
    // keeps the loop's start from going negative.
    bool padded = pad != 0 && pad <= length;
    // With length 32 and a last byte of 12, bytes 20 to 31 are compared and the plaintext length
    // is 20.
    for (int64_t i = length - pad; padded && i < length; ++i)
        padded = output[i] == pad;
    if (!padded) {
        // Never leave a partly readable plaintext behind.
        cpplib::secureWipe(output, size_t(length));
        return false;
    }
    std::memset(output + length - pad, 0, pad);
    if (outLength)
        *outLength = length - pad;
    return true;
}
