#pragma once
#include "walletcrypto/Aes.h"

#include <cstdint>

// AES-256 keyed in both directions for CBC with a zero IV. Unusable until setKey has run: its
// schedules have round field 0, so both CBC operations fail. Wipes its schedules when destroyed.
class AesCbcContext {
public:
    AesCbcContext();
    ~AesCbcContext();
    AesCbcContext(const AesCbcContext&) = delete;
    AesCbcContext& operator=(const AesCbcContext&) = delete;

    // Expands the 32-byte key into both schedules; calling it again replaces them.
    void setKey(const uint8_t key[kAes256KeySize]);
    // Wipes both schedules: the context is as if never keyed.
    void clear();
    // Informational only; the CBC operations go by the schedules.
    bool isKeySet() const { return m_keySet; }

    const AesKeySchedule& encryptSchedule() const { return m_encrypt; }
    const AesKeySchedule& decryptSchedule() const { return m_decrypt; }

private:
    bool m_keySet = false;
    AesKeySchedule m_encrypt;
    AesKeySchedule m_decrypt;
};

// Encrypts `length` bytes and always adds padding: the result is length rounded down to a
// multiple of 16, plus 16 bytes, each padding byte holding the padding's length. Output bytes
// beyond the result up to `capacity` are zeroed. False, output untouched, when a buffer is
// missing, the length is negative or the capacity is below the result. In place allowed.
bool aesCbcEncryptPadded(const AesCbcContext& context, const uint8_t* input, uint8_t* output, int64_t length,
                         int64_t capacity);

// Decrypts a positive multiple of 16 bytes and removes the padding. The last byte p must be
// 1 .. length and the last p bytes must all equal p; stored wallets rely on this lenient check,
// which accepts pads longer than a block. The padding bytes are zeroed and outLength (when given)
// receives length - p. On failure the output is zeroed and outLength is not written. In place
// allowed.
bool aesCbcDecrypt(const AesCbcContext& context, const uint8_t* input, uint8_t* output, int64_t length,
                   int64_t* outLength);
