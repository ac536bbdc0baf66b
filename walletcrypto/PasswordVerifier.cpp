/*
 * Derives the password key with PBKDF2 and proves knowledge of the password through an AES-CBC
 * encrypted copy of its digest. computePasswordVerifier creates that proof; checkPasswordVerifier
 * rebuilds the full ciphertext from the stored block and verifier, decrypts it and compares the
 * result with the fresh digest. Both hand out the key only after the steps before it have
 * succeeded.
 */
#include "walletcrypto/PasswordVerifier.h"

#include "base/SecureWipe.h"
#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/PasswordHash.h"
#include "walletcrypto/Pbkdf2.h"

#include <cstring>

namespace {

constexpr uint32_t kDigestSize = 32;
// [initialisation block, P] encrypts to one more block of padding.
constexpr uint32_t kVerifierPlainSize = kVerifierBlockSize + kDigestSize;
// 48 plain bytes plus a full padding block make 64; dropping the first 16 leaves the 48-byte
// verifier.
constexpr uint32_t kVerifierCipherSize = kVerifierPlainSize + 16;

// P and K; both wiped when it goes.
struct PasswordKeys {
    uint8_t digest[kDigestSize] = {};
    uint8_t key[kPasswordKeySize] = {};
    ~PasswordKeys()
    {
        cpplib::secureWipe(digest, sizeof digest);
        cpplib::secureWipe(key, sizeof key);
    }

    // The digest has to come first, since it is the PBKDF2 password. It is kept afterwards because
    // the verifier encrypts it.
    bool derive(const wchar_t* password, uint32_t iterations, const uint8_t* salt, uint32_t saltLength)
    {
        sha256OfPassword(password, digest);
        return pbkdf2HmacSha1(digest, kDigestSize, salt, saltLength, key, kPasswordKeySize, iterations) == 0;
    }
};

// Visits all bytes whatever it finds, so the time taken does not tell where the first difference
// lies.
bool constantTimeEqual(const uint8_t* a, const uint8_t* b, uint32_t length)
{
    uint8_t difference = 0;
    for (uint32_t i = 0; i < length; ++i)
        difference |= uint8_t(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

bool computePasswordVerifier(const wchar_t* password, uint32_t iterations, const uint8_t* salt, uint32_t saltLength,
                             const uint8_t initialisationBlock[kVerifierBlockSize], uint8_t key[kPasswordKeySize],
                             uint8_t* verifier)
{
    PasswordKeys keys;
    if (!keys.derive(password, iterations, salt, saltLength))
        return false;
    if (verifier) {
        uint8_t buffer[kVerifierCipherSize];
        std::memcpy(buffer, initialisationBlock, kVerifierBlockSize);
        std::memcpy(buffer + kVerifierBlockSize, keys.digest, kDigestSize);
        AesCbcContext aes;
        aes.setKey(keys.key);
        const bool encrypted = aesCbcEncryptPadded(aes, buffer, buffer, kVerifierPlainSize, kVerifierCipherSize);
        // The first cipher block is left out, because the checker can recompute it from the
        // initialisation block and the key.
        if (encrypted)
            std::memcpy(verifier, buffer + kVerifierBlockSize, kVerifierSize);
        cpplib::secureWipe(buffer, sizeof buffer);
        if (!encrypted)
            return false;
    }
    std::memcpy(key, keys.key, kPasswordKeySize);
    return true;
}

VerifierCheck checkPasswordVerifier(const wchar_t* password, uint32_t iterations, const uint8_t* salt,
                                    uint32_t saltLength, const uint8_t* initialisationBlock, uint32_t blockLength,
                                    const uint8_t* verifier, uint32_t verifierLength, uint8_t key[kPasswordKeySize])
{
    // Clearing first means that each early return leaves a zeroed key.
    std::memset(key, 0, kPasswordKeySize);
    if (!initialisationBlock || blockLength != kVerifierBlockSize || !verifier || verifierLength != kVerifierSize)
        return VerifierCheck::CannotDerive;
    PasswordKeys keys;
    if (!keys.derive(password, iterations, salt, saltLength))
        return VerifierCheck::CannotDerive;

    AesCbcContext aes;
    aes.setKey(keys.key);
    // The first cipher block of [block, P] depends on the block alone; it chains the verifier.
    uint8_t buffer[kVerifierCipherSize];
    if (!aesCbcEncryptPadded(aes, initialisationBlock, buffer, kVerifierBlockSize, kVerifierCipherSize))
        return VerifierCheck::CannotDerive;
    // Encrypting the 16-byte block alone gives 32 bytes, the second half being padding; the
    // verifier overwrites that half from offset 16 and completes the 64-byte ciphertext.
    std::memcpy(buffer + kVerifierBlockSize, verifier, kVerifierSize);
    int64_t plainLength = 0;
    // A wrong key may show up as a failed decryption, a length other than 48 or a different
    // digest; all three count as a mismatch.
    const bool match = aesCbcDecrypt(aes, buffer, buffer, kVerifierCipherSize, &plainLength) &&
                       plainLength == int64_t(kVerifierPlainSize) &&
                       constantTimeEqual(buffer + kVerifierBlockSize, keys.digest, kDigestSize);
    cpplib::secureWipe(buffer, sizeof buffer);
    if (!match)
        return VerifierCheck::Mismatch;
    std::memcpy(key, keys.key, kPasswordKeySize);
    return VerifierCheck::Match;
}
