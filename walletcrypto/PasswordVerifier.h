#pragma once
#include <cstdint>

// The password key of format-13 wallets and the verifier that tells a wrong password from a
// damaged file. P = SHA-256 of the password's UTF-16LE bytes; the password key K = PBKDF2-HMAC-SHA1
// of P (32 bytes) with the salt and iteration count, 32 bytes; the verifier is the last 48 bytes of
// AES-256-CBC under K (zero IV, padded) of [16-byte initialisation block, P].

constexpr uint32_t kPasswordKeySize = 32;
constexpr uint32_t kVerifierBlockSize = 16;
constexpr uint32_t kVerifierSize = 48;

// Derives K and, when `verifier` is given, the verifier. False when the derivation cannot run
// (no salt, no iterations, no memory).
bool computePasswordVerifier(const wchar_t* password, uint32_t iterations, const uint8_t* salt, uint32_t saltLength,
                             const uint8_t initialisationBlock[kVerifierBlockSize], uint8_t key[kPasswordKeySize],
                             uint8_t* verifier);

enum class VerifierCheck {
    Match,
    Mismatch,     // a wrong password: the verifier does not decrypt to P
    CannotDerive, // the derivation cannot run, or the stored parts have the wrong sizes
};

// Tests the password against a stored verifier. On a match K is written to `key`; otherwise
// `key` is zeroed.
VerifierCheck checkPasswordVerifier(const wchar_t* password, uint32_t iterations, const uint8_t* salt,
                                    uint32_t saltLength, const uint8_t* initialisationBlock, uint32_t blockLength,
                                    const uint8_t* verifier, uint32_t verifierLength, uint8_t key[kPasswordKeySize]);
