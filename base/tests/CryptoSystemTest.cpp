/*
 * Checks an AES-256-CBC encryptor that works in place, and the random source beside it. The cipher
 * is compared with a published worked example, then with itself by encrypting and decrypting
 * buffers of several lengths. Input that the encryptor cannot produce itself, such as a wrong
 * padding byte, is built directly with OpenSSL. The caller's buffer carries the plaintext in and
 * the padded ciphertext out, so its capacity has to cover the padding as well.
 */
#include "base/posix/PosixCryptoSystem.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <vector>

using platformlibposix::PosixCryptoSystem;

namespace {

// The AES-256 key and block of the standard's worked example: with a zero IV the first CBC block
// is the plain cipher of the block.
std::array<uint8_t, 32> standardKey()
{
    // The key bytes simply count from 0 to 31.
    std::array<uint8_t, 32> key{};
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i);
    return key;
}
const uint8_t kPlainBlock[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
const uint8_t kCipherBlock[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                  0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};

// Raw AES-256-CBC without padding, zero IV: builds ciphertexts whose plaintext padding is bad.
std::vector<uint8_t> encryptWithoutPadding(const uint8_t* key, const std::vector<uint8_t>& plain)
{
    // The plaintext has to be a whole number of 16-byte blocks: there is no final call, so a
    // remainder would stay in the context and be missing from the output.
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const uint8_t iv[16] = {};
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
    // Padding is switched off after the init has chosen the cipher and before any data goes in;
    // the output is then exactly as long as the input.
    EVP_CIPHER_CTX_set_padding(context, 0);
    std::vector<uint8_t> out(plain.size());
    int written = 0;
    EVP_EncryptUpdate(context, out.data(), &written, plain.data(), static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(context);
    return out;
}

} // namespace

TEST(CryptoSystem, EncryptorNeedsA32ByteKey)
{
    PosixCryptoSystem crypto;
    const auto key = standardKey();
    // 16 bytes would suit AES-128, but there is no fallback to a shorter cipher; 31 is one byte
    // short.
    EXPECT_FALSE(crypto.createEncryptor(key.data(), 16));
    EXPECT_FALSE(crypto.createEncryptor(key.data(), 31));
    EXPECT_FALSE(crypto.createEncryptor(nullptr, 32));
    EXPECT_TRUE(crypto.createEncryptor(key.data(), 32));
}

TEST(CryptoSystem, EncryptsInPlaceWithZeroIvAndPadding)
{
    PosixCryptoSystem crypto;
    const auto key = standardKey();
    cpplib::TCRefPtr<cpplib::Encryptor> encryptor = crypto.createEncryptor(key.data(), 32);
    ASSERT_TRUE(encryptor);

    // Twice the plaintext, because a full block of input grows to 32 bytes of output.
    uint8_t buffer[32] = {};
    std::memcpy(buffer, kPlainBlock, 16);
    uint32_t outLength = 0;
    ASSERT_TRUE(encryptor->encrypt(buffer, sizeof buffer, 16, &outLength));
    EXPECT_EQ(outLength, 32u); // a whole block of padding after a full block
    EXPECT_EQ(std::memcmp(buffer, kCipherBlock, 16), 0);

    // Each call starts afresh: the same input gives the same output, also from a clone.
    uint8_t again[32] = {};
    std::memcpy(again, kPlainBlock, 16);
    // The output length is optional: null is accepted here.
    ASSERT_TRUE(encryptor->clone()->encrypt(again, sizeof again, 16, nullptr));
    // All 32 bytes are compared, so the padding block must match too, which it could not if the
    // chaining value of the earlier call were carried over.
    EXPECT_EQ(std::memcmp(again, buffer, 32), 0);

    ASSERT_TRUE(encryptor->decrypt(buffer, 32, &outLength));
    EXPECT_EQ(outLength, 16u);
    EXPECT_EQ(std::memcmp(buffer, kPlainBlock, 16), 0);
}

TEST(CryptoSystem, EncryptRoundTripsEveryLengthAndChecksCapacity)
{
    PosixCryptoSystem crypto;
    const auto key = standardKey();
    cpplib::TCRefPtr<cpplib::Encryptor> encryptor = crypto.createEncryptor(key.data(), 32);
    for (uint32_t length : {0u, 1u, 15u, 17u, 100u}) {
        // At least one byte of padding is added: 0, 1 and 15 give 16, 17 gives 32 and 100 gives
        // 112.
        const uint32_t padded = (length / 16 + 1) * 16;
        std::vector<uint8_t> buffer(padded);
        // Multiples of 7 modulo 256 repeat only after 256 bytes, so a shifted or swapped block
        // would be noticed.
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = static_cast<uint8_t>(i * 7);
        // The buffer is overwritten by the encryption, so the plaintext is kept aside for the
        // comparison at the end.
        const std::vector<uint8_t> plain(buffer.begin(), buffer.begin() + length);

        uint32_t outLength = 0;
        // One byte too few is refused before the buffer is touched: the next call encrypts the
        // same bytes, and they must still decrypt to the plaintext.
        EXPECT_FALSE(encryptor->encrypt(buffer.data(), padded - 1, length, &outLength)) << length;
        EXPECT_EQ(outLength, 0u);
        ASSERT_TRUE(encryptor->encrypt(buffer.data(), padded, length, &outLength)) << length;
        EXPECT_EQ(outLength, padded);
        ASSERT_TRUE(encryptor->decrypt(buffer.data(), padded, &outLength)) << length;
        EXPECT_EQ(outLength, length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), buffer.begin())) << length;
    }
}

TEST(CryptoSystem, DecryptRefusesBadInput)
{
    PosixCryptoSystem crypto;
    const auto key = standardKey();
    cpplib::TCRefPtr<cpplib::Encryptor> encryptor = crypto.createEncryptor(key.data(), 32);

    // Plaintext whose last byte claims 0x11 bytes of padding: more than a block.
    std::vector<uint8_t> badPadding = encryptWithoutPadding(key.data(), std::vector<uint8_t>(16, 0x11));
    // An arbitrary marker that a failed call has to leave as it is.
    uint32_t outLength = 77;
    EXPECT_FALSE(encryptor->decrypt(badPadding.data(), 16, &outLength));
    // A last byte of 0: no padding at all.
    std::vector<uint8_t> noPadding = encryptWithoutPadding(key.data(), std::vector<uint8_t>(32, 0));
    EXPECT_FALSE(encryptor->decrypt(noPadding.data(), 32, &outLength));
    EXPECT_EQ(outLength, 77u); // not stored on failure

    // 20 bytes are no whole number of blocks, and 0 bytes cannot be a ciphertext, since even empty
    // input encrypts to one block.
    uint8_t partial[20] = {};
    EXPECT_FALSE(encryptor->decrypt(partial, 20, &outLength));
    EXPECT_FALSE(encryptor->decrypt(partial, 0, &outLength));
}

TEST(CryptoSystem, RandomBytesAndProbe)
{
    PosixCryptoSystem crypto;
    std::vector<uint8_t> a(1000), b(1000);
    ASSERT_TRUE(crypto.getRandomBytes(a.data(), 1000));
    ASSERT_TRUE(crypto.getRandomBytes(b.data(), 1000));
    // Two equal runs of 1000 random bytes are too unlikely to upset the test.
    EXPECT_NE(a, b);
    EXPECT_TRUE(crypto.getRandomBytes(nullptr, 0));
    // The result is zero only if all three draws are zero, so a single zero draw does no harm.
    EXPECT_NE(crypto.getRandom32() | crypto.getRandom32() | crypto.getRandom32(), 0u);

    // The probe gives the same answer when repeated, and its false does not keep isAesAllowed from
    // answering true.
    EXPECT_FALSE(crypto.probeAesSupport());
    EXPECT_FALSE(crypto.probeAesSupport());
    EXPECT_TRUE(crypto.isAesAllowed());
    EXPECT_EQ(crypto.reserved(), 0);
}
