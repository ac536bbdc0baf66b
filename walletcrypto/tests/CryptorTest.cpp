/*
 * Checks that DBWallet::CryptorEx gives the right bytes for RC4 (types 0 to 4) and padded AES CBC
 * (type 5), and that its platform path agrees with its own AES. The fixtures install a crypto
 * system in TestPlatform before a cryptor is keyed, because setting a key is what creates the
 * platform encryptor, and remove it afterwards. One fixture uses a fake whose counters show when
 * encryptors are created, cloned, used and released; the other repeats its tests on the fake and
 * the Posix system. Expected values come from published vectors, from AesCbcContext and Rc4Context
 * used directly, and from OpenSSL digests.
 */
#include "CryptoTestSupport.h"
#include "FakeCryptoSystem.h"
#include "TestPlatform.h"

#include "base/posix/PosixCryptoSystem.h"

#include "walletcrypto/AesCbcContext.h"
#include "walletcrypto/CryptorEx.h"
#include "walletcrypto/Rc4Context.h"

#include <openssl/evp.h>

using DBWallet::CryptorEx;

namespace {

// RFC 6229 uses the keys 01 02 03 ..., as long as each cipher needs.
Bytes countingBytes(size_t length)
{
    // Starts at 1, not 0, and would wrap to 0 at the 256th byte; the tests here stay well below
    // that.
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(i + 1);
    return bytes;
}

// Hashes with OpenSSL, so the expected password keys do not depend on the wallet's own MD5 and
// SHA-256.
Bytes opensslDigest(const EVP_MD* md, const Bytes& data)
{
    Bytes digest(EVP_MD_get_size(md));
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &size, md, nullptr);
    return digest;
}

// The UTF-16LE bytes of a text of characters below U+10000, built by hand.
Bytes utf16le(const std::wstring& text)
{
    Bytes bytes;
    for (wchar_t c : text) {
        // The low byte goes first: 's' is 0x73 and becomes 73 00. No terminator is added.
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(uint32_t(c) >> 8));
    }
    return bytes;
}

// recordId may stay null when a test needs only the key.
Bytes keyOf(const CryptorEx& cryptor, uint64_t* recordId = nullptr)
{
    Bytes key(32);
    cryptor.getKey(key.data(), recordId);
    return key;
}

// Encrypts with the cryptor's current type, on its own code or through the platform, and returns
// just the ciphertext. A failure is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
Bytes encrypted(CryptorEx& cryptor, const Bytes& plain, bool throughPlatform = false)
{
    // The spare byte keeps data() non-null for an empty text, because AES refuses a null input.
    Bytes input(plain.size() + 1);
    std::copy(plain.begin(), plain.end(), input.begin());
    // The overhead of 16 covers the longest padding: 31 bytes get a capacity of 47, of which the
    // ciphertext uses 32.
    Bytes output(plain.size() + cryptor.blockOverhead());
    const bool ok =
        throughPlatform
            ? cryptor.encryptPlatform(input.data(), output.data(), int64_t(plain.size()), int64_t(output.size()))
            : cryptor.encrypt(input.data(), output.data(), int64_t(plain.size()), int64_t(output.size()));
    EXPECT_TRUE(ok);
    // For AES the unused end of the buffer is cut off, 47 to 32 in that example. RC4 output is as
    // long as the text and stays as it is.
    if (cryptor.getEncryptionType() == DBWallet::kEncryptionTypeAes)
        output.resize(plain.size() / 16 * 16 + 16);
    return output;
}

} // namespace

// Every test runs with the fake platform crypto system in place.
class Cryptor : public testing::Test {
protected:
    // Runs before the test body, so the fake is in place by the time a cryptor is keyed.
    Cryptor() { TestPlatform::instance().setCryptoSystem(platform); }
    ~Cryptor() override { TestPlatform::instance().setCryptoSystem(nullptr); }

    void keyWithCountingBytes(CryptorEx& cryptor, uint64_t recordId = 0)
    {
        // Identity and key both count up from 1, so whichever of them a type takes its RC4 key
        // from, and at whatever length, the bytes are those of the RFC vectors.
        const Bytes identity = countingBytes(20), key = countingBytes(32);
        cryptor.setKey(identity.data(), key.data(), recordId);
    }

    // Kept under its concrete type so that tests can read the counters and switch givesEncryptors.
    cpplib::TCRefPtr<FakeCryptoSystem> platform{new FakeCryptoSystem};
};

// The tests of the platform path run on the fake crypto system and on the real Linux one.
class CryptorOnPlatform : public testing::TestWithParam<const char*> {
protected:
    CryptorOnPlatform()
    {
        // The parameter is a C string; wrapping it in std::string compares the text and not the
        // pointers.
        if (std::string(GetParam()) == "Posix")
            platform = new platformlibposix::PosixCryptoSystem;
        else
            platform = new FakeCryptoSystem;
        TestPlatform::instance().setCryptoSystem(platform);
    }
    ~CryptorOnPlatform() override { TestPlatform::instance().setCryptoSystem(nullptr); }

    static void keyWithCountingBytes(CryptorEx& cryptor)
    {
        const Bytes identity = countingBytes(20), key = countingBytes(32);
        cryptor.setKey(identity.data(), key.data(), 0);
    }

    // Typed as the base class because either system may be behind it, so tests that need the
    // counters use the Cryptor fixture.
    cpplib::TCRefPtr<cpplib::CryptoSystem> platform;
};
// The parameter doubles as the test name suffix, so a failure tells which system it ran on.
INSTANTIATE_TEST_SUITE_P(, CryptorOnPlatform, testing::Values("Fake", "Posix"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(Cryptor, Rc4TypesFollowRfc6229)
{
    struct Case {
        uint32_t type;
        const char* offset0;
        const char* offset16;
        const char* offset240;
        const char* offset4096;
    };
    const Case cases[] = {
        {0, "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919", "28cb1132c96ce286421dcaadb8b69eae",
         "ff25b58995996707e51fbdf08b34d875"},
        {1, "293f02d47f37c9b633f2af5285feb46b", "e620f1390d19bd84e2e0fd752031afc1", "914f02531c9218810df60f67e338154c",
         "e74b0b9731227fd37c0ec08a47ddd8b8"},
        {2, "97ab8a1bf0afb96132f2f67258da15a8", "8263efdb45c4a18684ef87e6b19e5b09", "9636ebc9841926f4f7d1f362bddf6e18",
         "3fb46e2c8f0f068edce8cdcd7dfc5862"},
        {3, "9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c", "065902e4b620f6cc36c8589f66432f2b",
         "a36a4c301ae8ac13610ccbc12256cacc"},
        {4, "eaa6bd25880bf93d3f5d1e4ca2611d91", "cfa45c9f7e714b54bdfa80027cb14380", "114ae344ded71b35f2e60febad727fd8",
         "f3e4c0a2e02d1d01f7f0a74618af2b48"},
    };
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    // The key is set once, before the loop: changing the type alone must switch to that type's key
    // stream.
    for (const auto& c : cases) {
        cryptor.setEncryptionType(c.type);
        EXPECT_EQ(cryptor.blockOverhead(), 0u);
        // Twice with one cryptor: every call starts the key stream again.
        for (int round = 0; round < 2; ++round) {
            // RC4 XORs its key stream into the text, so encrypting zeros yields the stream itself.
            // 4112 bytes reach just to the end of the 16 checked at offset 4096.
            const Bytes stream = encrypted(cryptor, Bytes(4112, 0));
            ASSERT_EQ(stream.size(), 4112u);
            EXPECT_EQ(toHex(stream.data(), 16), c.offset0) << "type " << c.type;
            EXPECT_EQ(toHex(stream.data() + 16, 16), c.offset16) << "type " << c.type;
            EXPECT_EQ(toHex(stream.data() + 240, 16), c.offset240) << "type " << c.type;
            EXPECT_EQ(toHex(stream.data() + 4096, 16), c.offset4096) << "type " << c.type;
        }
    }
}

TEST_F(Cryptor, Rc4RoundTripKeepsTheLength)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    cryptor.setEncryptionType(2);
    const Bytes plain = asBytes("ten bytes!");
    const Bytes cipher = encrypted(cryptor, plain);
    ASSERT_EQ(cipher.size(), 10u);
    EXPECT_NE(cipher, plain);
    // The second decryption only succeeds if each call starts the key stream afresh; a stream that
    // ran on would give other bytes.
    for (int round = 0; round < 2; ++round) {
        Bytes back(10);
        int64_t length = -1;
        ASSERT_TRUE(cryptor.decrypt(cipher.data(), back.data(), 10, &length));
        EXPECT_EQ(length, 10);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(Cryptor, RefusesWhatWouldOverrunOrHasNoMeaning)
{
    CryptorEx cryptor;
    const Bytes input(32, 7);
    Bytes output(64, 0xee);
    int64_t length = -1;
    // Without a key nothing is encrypted, with any type.
    for (uint32_t type : {3u, 5u}) {
        cryptor.setEncryptionType(type);
        EXPECT_FALSE(cryptor.encrypt(input.data(), output.data(), 32, 64)) << type;
        EXPECT_FALSE(cryptor.decrypt(input.data(), output.data(), 32, &length)) << type;
    }
    keyWithCountingBytes(cryptor);
    cryptor.setEncryptionType(3);
    EXPECT_FALSE(cryptor.encrypt(input.data(), output.data(), 32, 31)) << "RC4 output longer than the capacity";
    // 6 is one above the AES type 5, the highest type used here.
    cryptor.setEncryptionType(6);
    EXPECT_FALSE(cryptor.encrypt(input.data(), output.data(), 32, 64)) << "unknown type";
    EXPECT_FALSE(cryptor.decrypt(input.data(), output.data(), 32, &length)) << "unknown type";
    // Checked once after all the refusals: none of them may have touched the output or the length.
    EXPECT_EQ(output, Bytes(64, 0xee));
    EXPECT_EQ(length, -1);
}

TEST_F(Cryptor, AesTypeIsTheWalletsPaddedCbc)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    // A new cryptor is on type 5 without being told, and the static default agrees.
    EXPECT_EQ(cryptor.getEncryptionType(), 5u);
    EXPECT_EQ(CryptorEx::defaultEncryptionType(), 5u);
    EXPECT_EQ(cryptor.blockOverhead(), 16u);

    AesCbcContext reference;
    reference.setKey(countingBytes(32).data());
    // The text has 31 bytes, so one pad byte completes the second block and the ciphertext has 32.
    const Bytes plain = asBytes("card number 4111 1111 1111 1111");
    Bytes expected(32);
    ASSERT_TRUE(aesCbcEncryptPadded(reference, plain.data(), expected.data(), int64_t(plain.size()), 32));
    EXPECT_EQ(encrypted(cryptor, plain), expected);
    EXPECT_EQ(encrypted(cryptor, plain, true), expected);
    // Both paths give the same bytes, so only the counter can show that the platform was really
    // used.
    EXPECT_GT(platform->counters.encrypts, 0) << "the platform encryptor did the second encryption";
}

TEST_P(CryptorOnPlatform, PlatformAndOwnAesAgreeOnEveryLength)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    // Lengths 0 to 70 meet every remainder of 16 several times, including multiples such as 16 and
    // 64, where a full block of padding is added.
    for (size_t length = 0; length <= 70; ++length) {
        const Bytes plain = countingBytes(length);
        const Bytes own = encrypted(cryptor, plain);
        EXPECT_EQ(encrypted(cryptor, plain, true), own) << length;

        // The output is as large as the ciphertext and not just the text, because the part taken
        // up by padding is written too, with zeros.
        Bytes back(own.size());
        int64_t backLength = -1;
        ASSERT_TRUE(cryptor.decryptPlatform(own.data(), back.data(), int64_t(own.size()), &backLength)) << length;
        EXPECT_EQ(backLength, int64_t(length));
        EXPECT_EQ(Bytes(back.begin(), back.begin() + length), plain);
        EXPECT_EQ(Bytes(back.begin() + length, back.end()), Bytes(back.size() - length, 0)) << "rest zeroed";
    }
}

TEST_P(CryptorOnPlatform, PlatformPathInPlaceAndWithSpareCapacity)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    const Bytes plain = asBytes("in place");
    // Eight bytes of text become one block of 16; the other 24 of the 40 bytes hold 0xaa and must
    // come back as zeros.
    Bytes buffer(40, 0xaa);
    std::copy(plain.begin(), plain.end(), buffer.begin());
    ASSERT_TRUE(cryptor.encryptPlatform(buffer.data(), buffer.data(), int64_t(plain.size()), 40));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 16), encrypted(cryptor, plain));
    EXPECT_EQ(Bytes(buffer.begin() + 16, buffer.end()), Bytes(24, 0));

    int64_t length = -1;
    // Only the 16 bytes of ciphertext are passed, since the zeros behind them are no part of it.
    ASSERT_TRUE(cryptor.decryptPlatform(buffer.data(), buffer.data(), 16, &length));
    EXPECT_EQ(length, int64_t(plain.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), plain);
}

TEST_F(Cryptor, PlatformEncryptRefusesCapacityBelowLengthWithoutWriting)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    const Bytes input(20, 1);
    Bytes output(32, 0xee);
    EXPECT_FALSE(cryptor.encryptPlatform(input.data(), output.data(), 20, 19));
    EXPECT_EQ(output, Bytes(32, 0xee));
    // The capacity is checked before the platform encryptor is called at all.
    EXPECT_EQ(platform->counters.encrypts, 0);
}

TEST_P(CryptorOnPlatform, PlatformDecryptRoundsTheLengthDownToWholeBlocks)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    const Bytes plain = asBytes("twenty-one characters");
    // 21 characters pad to 32 bytes, and the stray byte makes 33, which the platform path rounds
    // down to 32 again.
    Bytes cipher = encrypted(cryptor, plain);
    cipher.push_back(0x99); // a stray byte after the last block
    Bytes back(cipher.size(), 0xee);
    int64_t length = -1;
    ASSERT_TRUE(cryptor.decryptPlatform(cipher.data(), back.data(), int64_t(cipher.size()), &length));
    EXPECT_EQ(length, int64_t(plain.size()));
    EXPECT_EQ(Bytes(back.begin(), back.begin() + length), plain);
    // The zeros cover all 12 bytes after the text, including the one that answers to the stray
    // byte.
    EXPECT_EQ(Bytes(back.begin() + length, back.end()), Bytes(back.size() - length, 0));
    // The wallet's own AES refuses such a length.
    EXPECT_FALSE(cryptor.decrypt(cipher.data(), back.data(), int64_t(cipher.size()), &length));
}

TEST_P(CryptorOnPlatform, FailedPlatformDecryptLeavesNothingReadable)
{
    CryptorEx writer, reader;
    keyWithCountingBytes(writer);
    // CBC carries no check value, so a wrong key is noticed only by its bad padding, which could
    // come out valid by chance. Fixed keys and text keep the result the same on every run.
    const Bytes otherKey(32, 0x42), identity(20, 0);
    reader.setKey(identity.data(), otherKey.data(), 0);
    const Bytes cipher = encrypted(writer, countingBytes(40));
    Bytes back(cipher.size(), 0xee);
    int64_t length = -1;
    ASSERT_FALSE(reader.decryptPlatform(cipher.data(), back.data(), int64_t(cipher.size()), &length));
    EXPECT_EQ(length, -1);
    // The 0xee bytes must be gone as well: the whole output is zeroed, not just the part that was
    // decrypted.
    EXPECT_EQ(back, Bytes(back.size(), 0));
}

TEST_F(Cryptor, WithoutPlatformEncryptorThePlatformCallsUseOwnAes)
{
    // This has to come before the key is set, because that is when the cryptor asks for an
    // encryptor.
    platform->givesEncryptors = false;
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor);
    const Bytes plain = countingBytes(33);
    const Bytes own = encrypted(cryptor, plain);
    // The caller notices nothing: encryptPlatform still succeeds with the same bytes as encrypt.
    EXPECT_EQ(encrypted(cryptor, plain, true), own);
    Bytes back(own.size());
    int64_t length = -1;
    ASSERT_TRUE(cryptor.decryptPlatform(own.data(), back.data(), int64_t(own.size()), &length));
    EXPECT_EQ(length, 33);
    EXPECT_EQ(platform->counters.created, 0);
}

TEST_F(Cryptor, NewKeyReplacesThePlatformEncryptorAndClearingReleasesIt)
{
    {
        // The cryptor lives in an inner scope so that its destruction can be observed through the
        // counter.
        CryptorEx cryptor;
        keyWithCountingBytes(cryptor);
        EXPECT_EQ(platform->counters.live, 1);
        const Bytes otherKey(32, 9), identity(20, 0);
        cryptor.setKey(identity.data(), otherKey.data(), 7);
        // created counts every encryptor ever made and live those still held: after the second key
        // they are 2 and 1, so the first one was released.
        EXPECT_EQ(platform->counters.created, 2);
        EXPECT_EQ(platform->counters.live, 1);

        // The platform encrypts with the new key, not the old one.
        AesCbcContext reference;
        reference.setKey(otherKey.data());
        Bytes expected(16);
        const Bytes plain = asBytes("x");
        ASSERT_TRUE(aesCbcEncryptPadded(reference, plain.data(), expected.data(), 1, 16));
        EXPECT_EQ(encrypted(cryptor, plain, true), expected);

        cryptor.clearKey();
        EXPECT_EQ(platform->counters.live, 0);
        // A cleared cryptor can be keyed again and then gets a new encryptor.
        keyWithCountingBytes(cryptor);
        EXPECT_EQ(platform->counters.live, 1);
    }
    EXPECT_EQ(platform->counters.live, 0) << "destruction releases the encryptor";
}

TEST_F(Cryptor, ClearKeyZeroesTheKeyButKeepsTheType)
{
    CryptorEx cryptor;
    keyWithCountingBytes(cryptor, 77);
    // Type 3 differs from the default 5, so a clear that fell back to the default would show.
    cryptor.setEncryptionType(3);
    uint64_t recordId = 0;
    EXPECT_EQ(keyOf(cryptor, &recordId), countingBytes(32));
    EXPECT_EQ(recordId, 77u);

    cryptor.clearKey();
    EXPECT_FALSE(cryptor.isKeySet());
    // getKey still writes its outputs when no key is set: 32 zero bytes, and 0 in place of the 77
    // left in recordId.
    EXPECT_EQ(keyOf(cryptor, &recordId), Bytes(32, 0));
    EXPECT_EQ(recordId, 0u);
    EXPECT_EQ(cryptor.getEncryptionType(), 3u);

    keyWithCountingBytes(cryptor, 77);
    cryptor.resetKey();
    EXPECT_FALSE(cryptor.isKeySet());
}

TEST_P(CryptorOnPlatform, CopyEncryptsLikeItsSource)
{
    CryptorEx source;
    const Bytes identity = countingBytes(20), key = countingBytes(32);
    source.setKey(identity.data(), key.data(), 12345);
    for (uint32_t type : {3u, 5u}) {
        source.setEncryptionType(type);
        // The copy is made inside the loop, after the type is set, so the type has to travel with
        // the key and the record id.
        CryptorEx copy(source);
        EXPECT_TRUE(copy.isKeySet());
        EXPECT_EQ(copy.getEncryptionType(), type);
        uint64_t recordId = 0;
        EXPECT_EQ(keyOf(copy, &recordId), countingBytes(32));
        EXPECT_EQ(recordId, 12345u);
        const Bytes plain = countingBytes(50);
        EXPECT_EQ(encrypted(copy, plain), encrypted(source, plain)) << type;
        // For type 3 the platform call has to give the same RC4 output as encrypt does.
        EXPECT_EQ(encrypted(copy, plain, true), encrypted(source, plain)) << type;
    }
}

TEST_F(Cryptor, CopyClonesTheEncryptor)
{
    CryptorEx source;
    keyWithCountingBytes(source);
    CryptorEx copy(source);
    // The copy gets an encryptor of its own instead of sharing one: one clone made, two alive.
    EXPECT_EQ(platform->counters.cloned, 1);
    EXPECT_EQ(platform->counters.live, 2);

    // Copying a cryptor without a key leaves the target without one, and without encryptor.
    CryptorEx target;
    keyWithCountingBytes(target);
    // Three are alive here, those of source, copy and target. Assigning a cryptor without a key
    // must release only the target's, leaving two.
    const int live = platform->counters.live;
    target = CryptorEx();
    EXPECT_FALSE(target.isKeySet());
    EXPECT_EQ(platform->counters.live, live - 1);
}

TEST_F(Cryptor, PasswordKeyIsDerivedFromThePrefixedUtf16Text)
{
    CryptorEx cryptor;
    cryptor.setPassword(L"secret");
    EXPECT_TRUE(cryptor.isKeySet());
    // Starts at 99 so that the 0 expected below can only come from getKey.
    uint64_t recordId = 99;
    const Bytes text = utf16le(L"Rozorod:secret");
    // The key is the SHA-256 of the UTF-16LE text with its prefix and without a terminator.
    EXPECT_EQ(keyOf(cryptor, &recordId), opensslDigest(EVP_sha256(), text));
    EXPECT_EQ(recordId, 0u);

    // The key identity (the MD5) is the RC4 key of type 3.
    cryptor.setEncryptionType(3);
    const Bytes identity = opensslDigest(EVP_md5(), text);
    Rc4Context rc4;
    rc4.setKey(identity.data(), 16);
    Bytes stream(32);
    rc4.crypt(Bytes(32, 0).data(), stream.data(), 32);
    // A match shows that type 3 takes all 16 bytes of the MD5 as its RC4 key; zeros as input
    // expose the stream.
    EXPECT_EQ(encrypted(cryptor, Bytes(32, 0)), stream);
}

TEST_F(Cryptor, OnlyTheFirst47PasswordCharactersMakeTheKey)
{
    // The prefix takes 8 of the 55 units, which leaves 47 for the password.
    const std::wstring shared(47, L'k');
    struct Case {
        std::wstring a, b;
        bool sameKey;
    };
    // The emoji needs two UTF-16 units. After 45 characters 8 + 45 + 2 = 55 still fits and changes
    // the key; after 46 it would need 56, so the pair is dropped whole and not split.
    const Case cases[] = {
        {shared + L"one", shared + L"two", true},
        {shared, shared + L"x", true},
        {std::wstring(46, L'k') + L"a", std::wstring(46, L'k') + L"b", false},
        // "Rozorod:" and 46 characters fill 54 of the 55 units: a pair no longer fits.
        {std::wstring(46, L'k') + L"\U0001F600", std::wstring(46, L'k'), true},
        {std::wstring(45, L'k') + L"\U0001F600", std::wstring(45, L'k'), false},
    };
    for (const auto& c : cases) {
        CryptorEx a, b;
        a.setPassword(c.a.c_str());
        b.setPassword(c.b.c_str());
        EXPECT_EQ(keyOf(a) == keyOf(b), c.sameKey) << c.a.size() << " / " << c.b.size();
        a.setEncryptionType(3);
        b.setEncryptionType(3);
        // The identity is compared through RC4 type 3, whose stream depends on it, so the cut must
        // apply to the MD5 as well as to the SHA-256.
        EXPECT_EQ(encrypted(a, Bytes(16, 0)) == encrypted(b, Bytes(16, 0)), c.sameKey) << "identity";
    }
}
