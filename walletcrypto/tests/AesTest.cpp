// AES-256 against FIPS-197 C.3 and SP 800-38A F.2.5/F.2.6, and the padded zero-IV CBC mode.
#include "CryptoTestSupport.h"

#include "walletcrypto/AesCbcContext.h"

#include <cstring>

namespace {

// Four blocks of published CBC vectors: kNistCipher is kNistPlain encrypted under kNistKey with
// kNistIv as the first chaining value and no padding.
const Bytes kNistKey = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kNistIv = fromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kNistPlain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const Bytes kNistCipher = fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                  "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

// CBC XORs the IV into the first plaintext block, so doing that by hand lets a zero-IV mode
// produce the ciphertext of any other IV. XOR undoes itself, so the same call restores the
// plaintext after decryption. Both arguments need at least 16 bytes.
Bytes xorFirstBlock(Bytes data, const Bytes& iv)
{
    for (int i = 0; i < 16; ++i)
        data[i] ^= iv[i];
    return data;
}

// Plaintext blocks encrypted without any padding, to hand the decryption a chosen last block.
Bytes encryptRaw(const AesCbcContext& context, const Bytes& plain)
{
    // The size has to be a multiple of 16: the division below drops a remainder, and those bytes
    // would stay zero.
    Bytes cipher(plain.size());
    // Starting from a zero chaining value matches the padded mode, so aesCbcDecrypt can read what
    // this makes.
    uint8_t chain[16] = {};
    EXPECT_TRUE(aesCbcEncryptBlocks(context.encryptSchedule(), chain, plain.data(), cipher.data(), plain.size() / 16));
    return cipher;
}

// Leaves the padding in the result, so that tests can look at the bytes aesCbcDecrypt would strip.
Bytes decryptRaw(const AesCbcContext& context, const Bytes& cipher)
{
    Bytes plain(cipher.size());
    uint8_t chain[16] = {};
    EXPECT_TRUE(aesCbcDecryptBlocks(context.decryptSchedule(), chain, cipher.data(), plain.data(), cipher.size() / 16));
    return plain;
}

} // namespace

class Aes : public BothPaths {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so this key is set before BothPaths
    // selects the path. The expanded schedules therefore have to serve both paths.
    Aes() { context.setKey(kNistKey.data()); }
    AesCbcContext context;
};
INSTANTIATE_BOTH_PATHS(Aes);

TEST_P(Aes, Fips197AppendixC3)
{
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    AesKeySchedule encrypt, decrypt;
    aesExpandEncryptKey256(key.data(), encrypt);
    aesExpandDecryptKey256(key.data(), decrypt);
    // Both expansions must store 224 here; the block functions refuse the other values tried in
    // BlockFunctionsRefuseUnknownRoundCounts.
    EXPECT_EQ(encrypt.roundField, 224u);
    EXPECT_EQ(decrypt.roundField, 224u);

    uint8_t cipher[16], back[16];
    // The single-block functions return 0 for success and 1 for refusal, unlike the CBC functions,
    // which return true for success.
    ASSERT_EQ(aesEncryptBlock(plain.data(), cipher, encrypt), 0);
    EXPECT_EQ(toHex(cipher, 16), "8ea2b7ca516745bfeafc49904b496089");
    ASSERT_EQ(aesDecryptBlock(cipher, back, decrypt), 0);
    EXPECT_EQ(toHex(back, 16), toHex(plain));
}

TEST_P(Aes, Sp800_38aCbcWithTheIvAsChainingValue)
{
    Bytes cipher(64), plain(64);
    Bytes chain = kNistIv;
    ASSERT_TRUE(aesCbcEncryptBlocks(context.encryptSchedule(), chain.data(), kNistPlain.data(), cipher.data(), 4));
    EXPECT_EQ(toHex(cipher), toHex(kNistCipher));
    // The encryption got chain as writable memory, so it is set back to the IV before the
    // decryption starts from it.
    chain = kNistIv;
    ASSERT_TRUE(aesCbcDecryptBlocks(context.decryptSchedule(), chain.data(), kNistCipher.data(), plain.data(), 4));
    EXPECT_EQ(toHex(plain), toHex(kNistPlain));
}

TEST_P(Aes, Sp800_38aThroughZeroIvModeWithIvXoredIntoFirstBlock)
{
    const Bytes input = xorFirstBlock(kNistPlain, kNistIv);
    // The 64 input bytes fill four blocks exactly, so a whole block of padding follows: 64 + 16 =
    // 80.
    Bytes output(80);
    ASSERT_TRUE(aesCbcEncryptPadded(context, input.data(), output.data(), 64, 80));
    // Only the first four blocks have a published answer; the fifth holds nothing but padding.
    EXPECT_EQ(toHex(output.data(), 64), toHex(kNistCipher));
    // The added block is sixteen bytes of 16.
    EXPECT_EQ(toHex(decryptRaw(context, output)).substr(128), "10101010101010101010101010101010");

    Bytes plain(80);
    int64_t plainLength = -1;
    ASSERT_TRUE(aesCbcDecrypt(context, output.data(), plain.data(), 80, &plainLength));
    EXPECT_EQ(plainLength, 64);
    plain.resize(64);
    // The decryption returns the text with the IV still mixed into its first block, so it is XORed
    // out before comparing.
    EXPECT_EQ(toHex(xorFirstBlock(plain, kNistIv)), toHex(kNistPlain));
}

TEST_P(Aes, PaddingIsAlwaysAddedAndFillsTheLastBlock)
{
    struct Case {
        int64_t length;
        int64_t resultLength;
        uint8_t pad;
    };
    // The result length is length / 16 * 16 + 16 and the pad byte is the difference: 17 gives 32
    // and 15, while 16 gives 32 and a full block of 16.
    const Case cases[] = {{0, 16, 16}, {1, 16, 15}, {15, 16, 1}, {16, 32, 16}, {17, 32, 15}, {32, 48, 16}};
    for (const auto& c : cases) {
        Bytes input(size_t(c.length), 0xab), output(size_t(c.resultLength));
        // An empty vector may return a null data(), which the encryption refuses, so length 0 is
        // passed with the address of a real byte.
        const uint8_t empty = 0;
        ASSERT_TRUE(
            aesCbcEncryptPadded(context, c.length ? input.data() : &empty, output.data(), c.length, c.resultLength))
            << c.length;
        const Bytes plain = decryptRaw(context, output);
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + c.length), input) << c.length;
        EXPECT_EQ(Bytes(plain.begin() + c.length, plain.end()), Bytes(size_t(c.resultLength - c.length), c.pad))
            << c.length;
    }
}

TEST_P(Aes, CapacityOneShortIsRefusedAndLargerCapacityIsZeroed)
{
    const Bytes input(20, 0x11);
    Bytes output(40, 0xee);
    // Twenty bytes pad to 32, so a capacity of 31 is one short. The refusal has to come before the
    // first write, which the 0xee bytes prove.
    EXPECT_FALSE(aesCbcEncryptPadded(context, input.data(), output.data(), 20, 31));
    EXPECT_EQ(output, Bytes(40, 0xee));
    EXPECT_FALSE(aesCbcEncryptPadded(context, input.data(), output.data(), -1, 40));
    EXPECT_FALSE(aesCbcEncryptPadded(context, nullptr, output.data(), 0, 40));
    EXPECT_EQ(output, Bytes(40, 0xee));

    // The ciphertext takes 32 of the 40 bytes, and the last 8 must turn from 0xee to zero.
    ASSERT_TRUE(aesCbcEncryptPadded(context, input.data(), output.data(), 20, 40));
    EXPECT_EQ(Bytes(output.begin() + 32, output.end()), Bytes(8, 0));
}

TEST_P(Aes, DecryptRefusesLengthsThatAreNotPositiveBlockMultiples)
{
    const Bytes cipher(48, 0x42);
    Bytes plain(48);
    int64_t plainLength = 99;
    // -16 is a multiple of 16, so a check of the remainder alone would let it through.
    for (int64_t length : {0, 17, 15, -16})
        EXPECT_FALSE(aesCbcDecrypt(context, cipher.data(), plain.data(), length, &plainLength)) << length;
    // The length is an output of successful calls only; a refusal leaves the caller's value alone.
    EXPECT_EQ(plainLength, 99);
}

// The last byte gives the pad length. It may exceed 16 but must be neither 0 nor more than the
// data, and that many bytes at the end must all hold the same value.
TEST_P(Aes, PadCheckIsLenientButRefusesInconsistentPads)
{
    struct Case {
        const char* what;
        Bytes plain;
        bool accepted;
        int64_t plainLength;
    };
    auto with = [](size_t length, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
        Bytes plain(length, 0x61);
        for (auto [at, value] : bytes)
            plain[at] = value;
        return plain;
    };
    Bytes pad20(32, 0x61);
    // The pad starts at 32 - 20 = 12, so 12 bytes of text remain.
    std::fill(pad20.begin() + 12, pad20.end(), 20);
    // In the last case the final 3 claims bytes 13 to 15, but byte 13 holds 2.
    const Case cases[] = {
        {"pad 20 over 32 bytes", pad20, true, 12},
        {"pad of the whole length", Bytes(32, 32), true, 0},
        {"final byte 1", with(16, {{15, 1}}), true, 15},
        {"final byte 0", with(16, {{15, 0}}), false, 0},
        {"pad longer than the data", with(16, {{15, 17}}), false, 0},
        {"pad bytes differ", with(16, {{13, 2}, {14, 3}, {15, 3}}), false, 0},
    };
    for (const auto& c : cases) {
        // aesCbcEncryptPadded would append a valid pad of its own and hide the one under test.
        const Bytes cipher = encryptRaw(context, c.plain);
        Bytes plain(cipher.size(), 0x77);
        int64_t plainLength = -1;
        ASSERT_EQ(aesCbcDecrypt(context, cipher.data(), plain.data(), int64_t(cipher.size()), &plainLength), c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_EQ(plainLength, c.plainLength) << c.what;
            EXPECT_EQ(Bytes(plain.begin(), plain.begin() + c.plainLength),
                      Bytes(c.plain.begin(), c.plain.begin() + c.plainLength))
                << c.what;
            EXPECT_EQ(Bytes(plain.begin() + c.plainLength, plain.end()), Bytes(plain.size() - c.plainLength, 0))
                << c.what << ": padding bytes are zeroed";
        } else {
            // A bad pad shows only once the data is decrypted, so here the output is overwritten
            // with zeros, while the length keeps its old value.
            EXPECT_EQ(plainLength, -1) << c.what;
            EXPECT_EQ(plain, Bytes(plain.size(), 0)) << c.what << ": a refused plaintext is wiped";
        }
    }
}

TEST_P(Aes, InPlaceRoundTrip)
{
    // The lengths lie on both sides of 16 and of 128 bytes, where the number of blocks changes.
    for (int64_t length : {0, 1, 15, 16, 17, 127, 128, 129, 1000}) {
        Bytes original(static_cast<size_t>(length) + 1); // never empty: a null input is refused
        // Shrinking a vector keeps its storage, so data() stays non-null even at length 0.
        original.resize(size_t(length));
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = uint8_t(i * 31 + 7);
        // Length 127 gives 128 and length 128 gives 144. The buffer needs that size from the
        // start, because the padding is written behind the text.
        const int64_t resultLength = length / 16 * 16 + 16;
        Bytes buffer(static_cast<size_t>(resultLength));
        std::copy(original.begin(), original.end(), buffer.begin());
        ASSERT_TRUE(aesCbcEncryptPadded(context, buffer.data(), buffer.data(), length, resultLength));

        Bytes separate(static_cast<size_t>(resultLength));
        // Encrypting from a separate input gives the reference: a difference would mean that the
        // call in place read bytes it had already overwritten.
        ASSERT_TRUE(aesCbcEncryptPadded(context, original.data(), separate.data(), length, resultLength));
        EXPECT_EQ(buffer, separate) << length;

        int64_t plainLength = -1;
        // CBC decryption needs the previous ciphertext block, which decrypting in place
        // overwrites, so each one has to be kept until it is used.
        ASSERT_TRUE(aesCbcDecrypt(context, buffer.data(), buffer.data(), resultLength, &plainLength));
        EXPECT_EQ(plainLength, length);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), original) << length;
    }
}

TEST_P(Aes, NeverKeyedContextFailsBothWays)
{
    AesCbcContext unkeyed;
    EXPECT_FALSE(unkeyed.isKeySet());
    const Bytes input(32, 1);
    Bytes output(48, 0xcc);
    EXPECT_FALSE(aesCbcEncryptPadded(unkeyed, input.data(), output.data(), 32, 48));
    EXPECT_EQ(output, Bytes(48, 0xcc));
    int64_t plainLength = -1;
    // 48 is a valid length, so the missing key is the only reason left to refuse.
    EXPECT_FALSE(aesCbcDecrypt(unkeyed, output.data(), output.data(), 48, &plainLength));
    EXPECT_EQ(plainLength, -1);
}

TEST_P(Aes, BlockFunctionsRefuseUnknownRoundCounts)
{
    AesKeySchedule schedule;
    // Starting from a properly expanded schedule makes the round field the only thing wrong with
    // it.
    aesExpandEncryptKey256(kNistKey.data(), schedule);
    const Bytes input(16, 3);
    for (uint32_t field : {0u, 1u, 176u, 225u}) {
        schedule.roundField = field;
        uint8_t output[16];
        std::memset(output, 0x99, 16);
        EXPECT_EQ(aesEncryptBlock(input.data(), output, schedule), 1) << field;
        EXPECT_EQ(aesDecryptBlock(input.data(), output, schedule), 1) << field;
        // Sixteen bytes of 0x99 print as 32 nines, so neither call has written to the output.
        EXPECT_EQ(toHex(output, 16), std::string(32, '9')) << field;
    }
}

TEST_P(Aes, RekeyingReplacesTheKey)
{
    AesCbcContext first, rekeyed;
    const Bytes otherKey(32, 0x5c);
    first.setKey(otherKey.data());
    rekeyed.setKey(kNistKey.data());
    // If anything of the first key survived in the schedules, the result would differ from that of
    // the context which only ever saw otherKey.
    rekeyed.setKey(otherKey.data());
    const Bytes input(16, 0x20);
    Bytes a(32), b(32);
    ASSERT_TRUE(aesCbcEncryptPadded(first, input.data(), a.data(), 16, 32));
    ASSERT_TRUE(aesCbcEncryptPadded(rekeyed, input.data(), b.data(), 16, 32));
    EXPECT_EQ(a, b);
}
