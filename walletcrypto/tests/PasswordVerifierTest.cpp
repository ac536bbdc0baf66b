// The format-13 password key, verifier and key wrapping, checked against the same steps done
// with OpenSSL from the layout: SHA-256 of UTF-16LE, PBKDF2-HMAC-SHA1, AES-256-CBC.
#include "CryptoTestSupport.h"

#include "walletcrypto/KeyWrapping.h"
#include "walletcrypto/PasswordVerifier.h"

#include <openssl/evp.h>

namespace {

// 32 bytes of salt and a 16-byte block. The block has the size of one AES block, so it fills the
// first block of the plaintext exactly and the digest starts on a block border.
const Bytes kSalt = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const Bytes kBlock = fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
constexpr uint32_t kIterations = 20000;

// Writes the low byte of each unit first, so U+00E4 becomes E4 00. No terminator is added.
Bytes utf16le(const std::u16string& text)
{
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

Bytes opensslSha256(const Bytes& data)
{
    Bytes digest(32);
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
    return digest;
}

// The password here is a raw SHA-256 digest, which may contain zero bytes, so its length is passed
// and the cast to char is only for the OpenSSL signature.
Bytes opensslPbkdf2(const Bytes& password, const Bytes& salt, uint32_t iterations)
{
    Bytes key(32);
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), int(password.size()), salt.data(),
                                int(salt.size()), int(iterations), EVP_sha1(), 32, key.data()),
              1);
    return key;
}

// Zero IV and PKCS#7 padding, which is OpenSSL's default. The spare 16 bytes take the padding: 48
// bytes of input give 64.
Bytes opensslCbc(bool encrypt, const Bytes& key, const Bytes& input)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const uint8_t iv[16] = {};
    Bytes output(input.size() + 16);
    int produced = 0, last = 0;
    EXPECT_EQ(EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0), 1);
    EXPECT_EQ(EVP_CipherUpdate(context, output.data(), &produced, input.data(), int(input.size())), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(context, output.data() + produced, &last), 1);
    EVP_CIPHER_CTX_free(context);
    output.resize(size_t(produced + last));
    return output;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Rebuilds the layout step by step: the password's digest is stretched into the key, and that key
// encrypts the block followed by the digest. The result of computePasswordVerifier has to equal
// this byte for byte.
TEST(PasswordVerifier, KeyAndVerifierAreTheLayoutsComputedWithOpenSsl)
{
    const Bytes digest = opensslSha256(utf16le(u"pässwörd"));
    const Bytes expectedKey = opensslPbkdf2(digest, kSalt, kIterations);
    const Bytes cipher = opensslCbc(true, expectedKey, concat(kBlock, digest));
    // 16 bytes of block and 32 of digest make 48, and a full block of padding brings them to 64.
    ASSERT_EQ(cipher.size(), 64u);
    // The verifier leaves out the first ciphertext block. With a zero IV that block is just kBlock
    // encrypted under the key, so whoever has the key and kBlock can compute it again.
    const Bytes expectedVerifier(cipher.begin() + 16, cipher.end());

    uint8_t key[32] = {};
    uint8_t verifier[48] = {};
    ASSERT_TRUE(computePasswordVerifier(L"pässwörd", kIterations, kSalt.data(), uint32_t(kSalt.size()), kBlock.data(),
                                        key, verifier));
    EXPECT_EQ(toHex(key, 32), toHex(expectedKey));
    EXPECT_EQ(toHex(verifier, 48), toHex(expectedVerifier));

    // Without a verifier only the key is derived.
    uint8_t keyOnly[32] = {};
    ASSERT_TRUE(computePasswordVerifier(L"pässwörd", kIterations, kSalt.data(), uint32_t(kSalt.size()), kBlock.data(),
                                        keyOnly, nullptr));
    EXPECT_EQ(toHex(keyOnly, 32), toHex(expectedKey));
}

TEST(PasswordVerifier, CheckTellsTheRightPasswordFromAWrongOneAndFromBrokenParts)
{
    uint8_t key[32] = {};
    uint8_t verifier[48] = {};
    ASSERT_TRUE(computePasswordVerifier(L"secret", 1000, kSalt.data(), 32, kBlock.data(), key, verifier));

    uint8_t found[32] = {};
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 32, kBlock.data(), 16, verifier, 48, found),
              VerifierCheck::Match);
    EXPECT_EQ(toHex(found, 32), toHex(key, 32));

    // Differs from the right password only in the case of one letter.
    EXPECT_EQ(checkPasswordVerifier(L"Secret", 1000, kSalt.data(), 32, kBlock.data(), 16, verifier, 48, found),
              VerifierCheck::Mismatch);
    // found still held the key from the match above, so zeros here show that a mismatch wipes the
    // output and doesn't merely leave it alone.
    EXPECT_EQ(toHex(found, 32), std::string(64, '0'));
    // Other parameters than those the verifier was made with.
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1001, kSalt.data(), 32, kBlock.data(), 16, verifier, 48, found),
              VerifierCheck::Mismatch);
    // One changed bit in the block gives another first ciphertext block, and with it another
    // chaining value for the first half of the digest.
    Bytes otherBlock = kBlock;
    otherBlock[0] ^= 1;
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 32, otherBlock.data(), 16, verifier, 48, found),
              VerifierCheck::Mismatch);
    // One offset in each of the verifier's three blocks: 0 and 20 fall in the two halves of the
    // encrypted digest, 47 is the last byte of the padding block. Each round damages a fresh copy,
    // so just one bit is wrong at a time.
    for (size_t at : {0u, 20u, 47u}) {
        uint8_t damaged[48];
        std::copy(verifier, verifier + 48, damaged);
        damaged[at] ^= 0x40;
        EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 32, kBlock.data(), 16, damaged, 48, found),
                  VerifierCheck::Mismatch)
            << at;
    }

    // Parts that no derivation can use.
    EXPECT_EQ(checkPasswordVerifier(L"secret", 0, kSalt.data(), 32, kBlock.data(), 16, verifier, 48, found),
              VerifierCheck::CannotDerive);
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 0, kBlock.data(), 16, verifier, 48, found),
              VerifierCheck::CannotDerive);
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 32, kBlock.data(), 15, verifier, 48, found),
              VerifierCheck::CannotDerive);
    EXPECT_EQ(checkPasswordVerifier(L"secret", 1000, kSalt.data(), 32, kBlock.data(), 16, verifier, 32, found),
              VerifierCheck::CannotDerive);
    // Making a verifier refuses zero iterations just as checking one does.
    EXPECT_FALSE(computePasswordVerifier(L"secret", 0, kSalt.data(), 32, kBlock.data(), key, verifier));
}

TEST(KeyWrapping, WrappedKeyIsTheRandomBlockAndKeyEncryptedAndUnwrapsOnlyUnderItsKey)
{
    const Bytes passwordKey = fromHex("8899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677");
    const Bytes dataKey = fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const Bytes random = fromHex("00112233445566778899aabbccddeeff");

    // 16 random bytes and the 32-byte key pad to 64, the only length used here for a wrapped key
    // that unwraps.
    uint8_t wrapped[64] = {};
    ASSERT_TRUE(wrapDataKey(passwordKey.data(), dataKey.data(), random.data(), wrapped));
    EXPECT_EQ(toHex(wrapped, 64), toHex(opensslCbc(true, passwordKey, concat(random, dataKey))));

    uint8_t unwrapped[32] = {};
    ASSERT_TRUE(unwrapDataKey(passwordKey.data(), wrapped, 64, unwrapped));
    EXPECT_EQ(toHex(unwrapped, 32), toHex(dataKey));

    Bytes otherKey = passwordKey;
    // A single flipped bit in the last byte is enough to make another key.
    otherKey[31] ^= 1;
    EXPECT_FALSE(unwrapDataKey(otherKey.data(), wrapped, 64, unwrapped));
    // The buffer held the data key from the successful call, so a failed unwrap has to clear it.
    EXPECT_EQ(toHex(unwrapped, 32), std::string(64, '0'));
    EXPECT_FALSE(unwrapDataKey(passwordKey.data(), wrapped, 48, unwrapped));
    // 64 bytes that decrypt to something other than a random block and a key.
    const Bytes sixtyFour = opensslCbc(true, passwordKey, Bytes(50, 7));
    // 50 bytes take 14 of padding and also end at 64, so both the length and the padding are
    // right. What gives it away is the plaintext, 50 bytes where a block and a key make 48.
    ASSERT_EQ(sixtyFour.size(), 64u);
    EXPECT_FALSE(unwrapDataKey(passwordKey.data(), sixtyFour.data(), 64, unwrapped));
}
