// Known answers from RFC 1321 (MD5), FIPS 180-4 examples (SHA-1, SHA-256), RFC 2202 (HMAC-SHA1)
// and RFC 6070 (PBKDF2-HMAC-SHA1), on the instruction path and on the portable path.
#include "CryptoTestSupport.h"

#include "walletcrypto/HmacSha1.h"
#include "walletcrypto/Md5.h"
#include "walletcrypto/Pbkdf2.h"
#include "walletcrypto/Sha1.h"
#include "walletcrypto/Sha256.h"

namespace {

// 448 bits are 56 bytes. With the 0x80 byte and the 8-byte length that makes 65, one more than a
// block, so the padding spills into a second block.
const std::string kAlphabet448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 896 bits are 112 bytes: one full block and 48 bytes, which leave room for the padding in the
// second block.
const std::string kAlphabet896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
// A million bytes are exactly 15625 blocks, so the padding takes a block of its own.
const std::string kMillionA(1000000, 'a');

// digest is in lower-case hex, the form toHex produces.
struct DigestCase {
    std::string message;
    const char* digest;
};

// Uses the one-call MD5; the streaming calls are covered by StreamingInUnevenPiecesEqualsOneShot.
std::string md5Hex(const std::string& message)
{
    uint8_t digest[kMd5DigestSize];
    md5OfBuffer(digest, message.data(), uint32_t(message.size()));
    return toHex(digest, sizeof digest);
}

// Feeds the whole message in a single update, between the init that sets the starting state and
// the final that pads and writes the digest. The length parameter is 32 bits wide, hence the cast.
std::string sha1Hex(const std::string& message)
{
    Sha1Context context;
    sha1Init(context);
    sha1Update(context, message.data(), uint32_t(message.size()));
    uint8_t digest[kSha1DigestSize];
    sha1Final(context, digest);
    return toHex(digest, sizeof digest);
}

std::string sha256Hex(const std::string& message)
{
    Sha256Context context;
    sha256Init(context);
    // Unlike the MD5 and SHA-1 helpers, this passes the size without narrowing it to 32 bits.
    sha256Update(context, message.data(), message.size());
    uint8_t digest[kSha256DigestSize];
    sha256Final(context, digest);
    return toHex(digest, sizeof digest);
}

} // namespace

// Adds nothing to BothPaths; each digest test makes its own context after SetUp has chosen the
// path.
class DigestVectors : public BothPaths {};
INSTANTIATE_BOTH_PATHS(DigestVectors);

TEST_P(DigestVectors, Md5Rfc1321Suite)
{
    // The 62-byte message leaves too little room in its block for the padding, and the 80-byte one
    // runs 16 bytes into a second block.
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(c.message), c.digest) << '"' << c.message << '"';
}

TEST_P(DigestVectors, Sha1Fips180Examples)
{
    const DigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {kAlphabet448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {kAlphabet896, "a49b2446a02c645bf419f995b67091253a04a259"},
        {kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Only the first 20 characters go into a failure message, which keeps the million-byte case
    // readable.
    for (const auto& c : cases)
        EXPECT_EQ(sha1Hex(c.message), c.digest) << c.message.substr(0, 20);
}

TEST_P(DigestVectors, Sha256Fips180Examples)
{
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kAlphabet448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kAlphabet896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha256Hex(c.message), c.digest) << c.message.substr(0, 20);
}

TEST_P(DigestVectors, StreamingInUnevenPiecesEqualsOneShot)
{
    // A million "a" fed in pieces that straddle block borders in every way.
    Sha1Context sha1;
    Sha256Context sha256;
    Md5Context md5;
    sha1Init(sha1);
    sha256Init(sha256);
    md5Init(md5);
    size_t offset = 0;
    // The pieces run 0, 13, 104, 141, 100, 113, 54, 91, 50, 63, 4, 41 and then start over, so
    // empty updates and updates longer than a block both occur. One round adds up to 774 bytes, 6
    // more than twelve blocks, so the next round meets the block borders at other places.
    for (uint32_t piece = 0; offset < kMillionA.size(); piece = (piece * 7 + 13) % 150) {
        // The last piece is cut to what is left, so the offset ends exactly at the message size
        // and the loop stops.
        const uint32_t take = uint32_t(std::min<size_t>(piece, kMillionA.size() - offset));
        sha1Update(sha1, kMillionA.data() + offset, take);
        sha256Update(sha256, kMillionA.data() + offset, take);
        md5Update(md5, kMillionA.data() + offset, take);
        offset += take;
    }
    uint8_t d1[kSha1DigestSize], d256[kSha256DigestSize], d5[kMd5DigestSize];
    sha1Final(sha1, d1);
    sha256Final(sha256, d256);
    md5Final(md5, d5);
    // The SHA-1 and SHA-256 answers are those of the one-shot tests for the same message, so any
    // difference comes from how the input was split.
    EXPECT_EQ(toHex(d1, sizeof d1), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(toHex(d256, sizeof d256), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(toHex(d5, sizeof d5), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST_P(DigestVectors, HmacSha1Rfc2202)
{
    struct Case {
        Bytes key;
        Bytes data;
        const char* mac;
    };
    // The 80-byte keys are longer than the 64-byte block and are therefore hashed before use; the
    // shorter ones are padded with zeros.
    const Case cases[] = {
        {Bytes(20, 0x0b), asBytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {asBytes("Jefe"), asBytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Bytes(50, 0xcd),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {Bytes(20, 0x0c), asBytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {Bytes(80, 0xaa), asBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {Bytes(80, 0xaa), asBytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases) {
        uint8_t mac[kHmacSha1Size];
        // The data comes before the key in the argument list. Both are byte pointers, so swapping
        // them would compile.
        hmacSha1(c.data.data(), uint32_t(c.data.size()), c.key.data(), uint32_t(c.key.size()), mac);
        EXPECT_EQ(toHex(mac, sizeof mac), c.mac);
    }
}

TEST_P(DigestVectors, HmacKeyOfSixtyFiveBytesIsHashedButSixtyFourIsUsedAsIs)
{
    const Bytes data = asBytes("message");
    // HMAC replaces a key by its digest only when it is longer than the 64-byte block, so these
    // two lengths sit on either side of that limit.
    for (uint32_t keyLength : {64u, 65u}) {
        Bytes key(keyLength);
        for (uint32_t i = 0; i < keyLength; ++i)
            key[i] = uint8_t(i * 3 + 1);
        uint8_t direct[kHmacSha1Size];
        hmacSha1(data.data(), uint32_t(data.size()), key.data(), keyLength, direct);

        // The same HMAC with the key replaced by its SHA-1 by hand.
        Sha1Context context;
        sha1Init(context);
        sha1Update(context, key.data(), keyLength);
        uint8_t keyDigest[kSha1DigestSize];
        sha1Final(context, keyDigest);
        uint8_t viaDigest[kHmacSha1Size];
        // The 20-byte digest is short enough to be used as it is, so this call shows what a hashed
        // key gives.
        hmacSha1(data.data(), uint32_t(data.size()), keyDigest, sizeof keyDigest, viaDigest);

        // At 64 bytes the results must differ; a limit that was off by one would make them equal.
        // At 65 they must agree.
        if (keyLength == 64)
            EXPECT_NE(toHex(direct, 20), toHex(viaDigest, 20));
        else
            EXPECT_EQ(toHex(direct, 20), toHex(viaDigest, 20));
    }
}

TEST_P(DigestVectors, Pbkdf2Rfc6070)
{
    struct Case {
        std::string password;
        std::string salt;
        uint32_t iterations;
        const char* key;
    };
    // One block gives 20 bytes, so the 25-byte key needs part of a second block and the 16-byte
    // key only part of the first. In the last row the explicit lengths 9 and 5 keep the strings
    // from ending at their zero bytes.
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        // The requested length comes from the expected answer, two hex digits for each byte: 50
        // digits ask for 25.
        Bytes key(std::string(c.key).size() / 2);
        // 0 means success here; refused arguments return 0xFFFFFFFF.
        ASSERT_EQ(pbkdf2HmacSha1(reinterpret_cast<const uint8_t*>(c.password.data()), uint32_t(c.password.size()),
                                 reinterpret_cast<const uint8_t*>(c.salt.data()), uint32_t(c.salt.size()), key.data(),
                                 uint32_t(key.size()), c.iterations),
                  0u);
        EXPECT_EQ(toHex(key), c.key) << c.password << " " << c.iterations;
    }
}

TEST_P(DigestVectors, Pbkdf2SecondBlockIsCut)
{
    // 32 bytes take all of block 1 and the first 12 bytes of block 2.
    const Bytes password = asBytes("password"), salt = asBytes("salt");
    Bytes key32(32), key40(40);
    ASSERT_EQ(pbkdf2HmacSha1(password.data(), 8, salt.data(), 4, key32.data(), 32, 2), 0u);
    ASSERT_EQ(pbkdf2HmacSha1(password.data(), 8, salt.data(), 4, key40.data(), 40, 2), 0u);
    // The first 40 hex digits are the 20 bytes of block 1 and equal the published answer for the
    // same password and salt at two iterations.
    EXPECT_EQ(toHex(key32).substr(0, 40), "ea600e44311f192490414fa62d3027f05da0c066");
    // The 40-byte key takes both blocks whole, so the shorter key has to be a prefix of it: asking
    // for less output only cuts the end.
    EXPECT_EQ(Bytes(key40.begin(), key40.begin() + 32), key32);
}

TEST(Pbkdf2Arguments, RefusedWithAllBitsSetAndOutputUntouched)
{
    const Bytes password = asBytes("password"), salt = asBytes("salt");
    struct Case {
        const char* what;
        const uint8_t* salt;
        uint32_t saltLength;
        uint32_t outputLength;
        uint32_t iterations;
    };
    // Each row breaks one argument and keeps the others valid. The missing salt still claims a
    // length of 4, so the null pointer is its only fault.
    const Case cases[] = {
        {"empty salt", salt.data(), 0, 20, 1},
        {"zero iterations", salt.data(), 4, 20, 0},
        {"empty output", salt.data(), 4, 0, 1},
        {"missing salt", nullptr, 4, 20, 1},
    };
    for (const auto& c : cases) {
        // The buffer always has 20 bytes, even where the length passed is 0, so a stray write
        // would be seen.
        Bytes output(20, 0x5a);
        EXPECT_EQ(pbkdf2HmacSha1(password.data(), 8, c.salt, c.saltLength, output.data(), c.outputLength, c.iterations),
                  0xFFFFFFFFu)
            << c.what;
        EXPECT_EQ(output, Bytes(20, 0x5a)) << c.what;
    }
}
