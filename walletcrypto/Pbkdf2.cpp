/*
 * Stretches a password into key bytes by chaining HMAC-SHA1 calls. Each output block of up to 20
 * bytes starts from the salt and its block number, then XORs together the results of all
 * iterations; the HMAC key is set up once and reused throughout.
 */
#include "walletcrypto/Pbkdf2.h"

#include "base/SecureWipe.h"
#include "walletcrypto/ByteOrder.h"
#include "walletcrypto/HmacSha1.h"

#include <cstring>
#include <memory>
#include <new>

uint32_t pbkdf2HmacSha1(const uint8_t* password, uint32_t passwordLength, const uint8_t* salt, uint32_t saltLength,
                        uint8_t* output, uint32_t outputLength, uint32_t iterations)
{
    if (saltLength < 1 || outputLength == 0 || iterations == 0 || !salt || !output || (!password && passwordLength))
        return kPbkdf2Failed;
    // The block number adds 4 bytes, and the sum must not wrap around in 32 bits.
    if (saltLength > UINT32_MAX - 4)
        return kPbkdf2Failed;
    const uint32_t saltedLength = saltLength + 4;
    std::unique_ptr<uint8_t[]> salted(new (std::nothrow) uint8_t[saltedLength]);
    if (!salted)
        return kPbkdf2Failed;
    std::memcpy(salted.get(), salt, saltLength);

    const HmacSha1Key key(password, passwordLength);
    uint8_t u[kSha1BlockSize];
    uint8_t t[kHmacSha1Size];
    HmacSha1Key::prepareDigestBlock(u);
    for (uint32_t index = 1, done = 0; done < outputLength; ++index) {
        // Block numbers start at 1 and overwrite the same last four bytes for each block.
        storeBigEndian32(salted.get() + saltLength, index);
        key.mac(salted.get(), saltedLength, u);
        std::memcpy(t, u, sizeof t);
        for (uint32_t i = 1; i < iterations; ++i) {
            key.macOfDigestBlock(u);
            for (int k = 0; k < kHmacSha1Size; ++k)
                t[k] ^= u[k];
        }
        // A 32-byte key takes 20 bytes from block 1 and 12 from block 2.
        const uint32_t take = outputLength - done < kHmacSha1Size ? outputLength - done : kHmacSha1Size;
        std::memcpy(output + done, t, take);
        done += take;
    }
    cpplib::secureWipe(salted.get(), saltedLength);
    cpplib::secureWipe(u, sizeof u);
    cpplib::secureWipe(t, sizeof t);
    return 0;
}
