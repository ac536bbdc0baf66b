// Our digests, HMACs, PBKDF2 outputs and AES-CBC ciphertexts against OpenSSL's over a thousand
// random inputs, with every length around the block borders, on both code paths.
#include "CryptoTestSupport.h"

#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/HmacSha1.h"
#include "walletcrypto/Md5.h"
#include "walletcrypto/Pbkdf2.h"
#include "walletcrypto/Sha1.h"
#include "walletcrypto/Sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>

namespace {

// Gives 1000 lengths: 0 to 300 in order, then 35 around each of the four larger borders (441 so
// far), then 559 random ones below 6000. The fixed seed makes each call return the same list, so a
// failing length comes up again on the next run.
std::vector<size_t> testLengths()
{
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (size_t border : {512, 1024, 2048, 4096})
        for (size_t length = border - 17; length <= border + 17; ++length)
            lengths.push_back(length);
    std::mt19937 random(1234);
    while (lengths.size() < 1000)
        lengths.push_back(random() % 6000);
    return lengths;
}

Bytes randomBytes(std::mt19937& random, size_t length)
{
    Bytes bytes(length + 1); // never empty, so data() is never null
    for (auto& b : bytes)
        b = uint8_t(random());
    // Shrinking a vector keeps its storage, so even a zero-length result still has a buffer behind
    // data().
    bytes.resize(length);
    return bytes;
}

// The digest is sized from the algorithm itself, so one helper serves MD5, SHA-1 and SHA-256.
Bytes opensslReferenceDigest(const EVP_MD* md, const Bytes& data)
{
    Bytes digest(EVP_MD_get_size(md));
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &size, md, nullptr), 1);
    return digest;
}

Bytes opensslEncrypt(const Bytes& key, const Bytes& plain)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const uint8_t iv[16] = {};
    // Padding adds at most one block. The resize below cuts the buffer to what the update and the
    // final step really wrote.
    Bytes cipher(plain.size() + 16);
    int produced = 0, last = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv), 1);
    EXPECT_EQ(EVP_EncryptUpdate(context, cipher.data(), &produced, plain.data(), int(plain.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(context, cipher.data() + produced, &last), 1);
    EVP_CIPHER_CTX_free(context);
    cipher.resize(size_t(produced + last));
    return cipher;
}

} // namespace

class OpenSslDifferential : public BothPaths {};
INSTANTIATE_BOTH_PATHS(OpenSslDifferential);

TEST_P(OpenSslDifferential, DigestsMatchWholeAndInPieces)
{
    std::mt19937 random(1);
    for (size_t length : testLengths()) {
        const Bytes data = randomBytes(random, length);
        // The split can be anything from 0 to length, so either piece may be empty and the second
        // often starts inside a 64-byte block, where the context has to carry a partly filled
        // block from one update to the next.
        const uint32_t split = length ? uint32_t(random() % (length + 1)) : 0;

        Md5Context md5;
        Sha1Context sha1;
        Sha256Context sha256;
        md5Init(md5);
        sha1Init(sha1);
        sha256Init(sha256);
        md5Update(md5, data.data(), split);
        md5Update(md5, data.data() + split, uint32_t(length - split));
        sha1Update(sha1, data.data(), split);
        sha1Update(sha1, data.data() + split, uint32_t(length - split));
        sha256Update(sha256, data.data(), split);
        sha256Update(sha256, data.data() + split, length - split);
        Bytes ourMd5(kMd5DigestSize), ourSha1(kSha1DigestSize), ourSha256(kSha256DigestSize);
        md5Final(md5, ourMd5.data());
        sha1Final(sha1, ourSha1.data());
        sha256Final(sha256, ourSha256.data());

        // ASSERT ends the test at the first length that differs. Later lengths would draw from the
        // same generator, so the inputs of a given length depend on all draws before it.
        ASSERT_EQ(ourMd5, opensslReferenceDigest(EVP_md5(), data)) << "length " << length;
        ASSERT_EQ(ourSha1, opensslReferenceDigest(EVP_sha1(), data)) << "length " << length;
        ASSERT_EQ(ourSha256, opensslReferenceDigest(EVP_sha256(), data)) << "length " << length;
    }
}

TEST_P(OpenSslDifferential, HmacSha1Matches)
{
    std::mt19937 random(2);
    const std::vector<size_t> lengths = testLengths();
    // With 1000 lengths each key length is used seven or eight times. The first 301 entries pair
    // data of length i with a key of length i % 131, so data of 131 bytes goes with an empty key.
    for (size_t i = 0; i < lengths.size(); ++i) {
        const Bytes data = randomBytes(random, lengths[i]);
        // Every key length from 0 to 130 comes up, 63 to 65 among them.
        const Bytes key = randomBytes(random, i % 131);
        Bytes ours(kHmacSha1Size), theirs(EVP_MAX_MD_SIZE);
        hmacSha1(data.data(), uint32_t(data.size()), key.data(), uint32_t(key.size()), ours.data());
        unsigned int size = 0;
        ASSERT_NE(HMAC(EVP_sha1(), key.data(), int(key.size()), data.data(), data.size(), theirs.data(), &size),
                  nullptr);
        // The buffer was made for the largest digest OpenSSL has. It is cut to the reported size
        // because comparing vectors also compares their lengths.
        theirs.resize(size);
        ASSERT_EQ(ours, theirs) << "data " << data.size() << ", key " << key.size();
    }
}

TEST_P(OpenSslDifferential, Pbkdf2Matches)
{
    std::mt19937 random(3);
    for (int i = 0; i < 300; ++i) {
        // The ranges cross the borders that matter: passwords run from empty to 99 bytes, past the
        // 64-byte HMAC block, and outputs from 1 to 70 bytes. An output of 70 takes four SHA-1
        // blocks of 20 bytes, with the last one cut to 10.
        const Bytes password = randomBytes(random, random() % 100);
        const Bytes salt = randomBytes(random, 1 + random() % 70);
        const uint32_t iterations = 1 + random() % 40;
        const uint32_t outputLength = 1 + random() % 70;
        Bytes ours(outputLength), theirs(outputLength);
        // Zero is the success result here, while the OpenSSL call below reports success with 1.
        ASSERT_EQ(pbkdf2HmacSha1(password.data(), uint32_t(password.size()), salt.data(), uint32_t(salt.size()),
                                 ours.data(), outputLength, iterations),
                  0u);
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.data()), int(password.size()),
                                         salt.data(), int(salt.size()), int(iterations), int(outputLength),
                                         theirs.data()),
                  1);
        ASSERT_EQ(ours, theirs) << "password " << password.size() << ", salt " << salt.size() << ", iterations "
                                << iterations << ", output " << outputLength;
    }
}

TEST_P(OpenSslDifferential, AesCbcMatchesBothWays)
{
    std::mt19937 random(4);
    for (size_t length : testLengths()) {
        const Bytes key = randomBytes(random, 32);
        const Bytes plain = randomBytes(random, length);
        AesCbcContext context;
        context.setKey(key.data());

        // Padding is added even to whole blocks: lengths 0 and 15 give 16, and length 16 gives 32.
        const int64_t resultLength = int64_t(length / 16 * 16 + 16);
        Bytes ours(static_cast<size_t>(resultLength));
        ASSERT_TRUE(aesCbcEncryptPadded(context, plain.data(), ours.data(), int64_t(length), resultLength));
        const Bytes theirs = opensslEncrypt(key, plain);
        // opensslEncrypt starts from a zero IV, so the two agree only if our chain starts from
        // zero as well.
        ASSERT_EQ(ours, theirs) << "length " << length;

        Bytes back(theirs.size());
        // Starts at a value no length can have, so a decryption that reports success without
        // setting it is noticed.
        int64_t backLength = -1;
        // Uses the context that has just encrypted, without setting the key again, so encrypting
        // must not leave behind anything that disturbs a later decryption.
        ASSERT_TRUE(aesCbcDecrypt(context, theirs.data(), back.data(), int64_t(theirs.size()), &backLength));
        ASSERT_EQ(backLength, int64_t(length));
        back.resize(length);
        ASSERT_EQ(back, plain) << "length " << length;
    }
}
