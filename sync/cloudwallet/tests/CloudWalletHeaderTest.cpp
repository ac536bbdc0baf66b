/*
 * Tests CloudWalletHeader against hand-written sections and against OpenSSL. The helpers join the
 * two directions: written() puts a header into a memory file as a whole group, afterBegin() drops
 * that group's begin section, and readHeaderFrom() reads the rest, because read() starts after the
 * begin section. The first tests cover which sections are written, skipped or refused. The later
 * ones cover keys: createKey() leaves a salt and a verifier in the header, and a second header
 * that has read them back must reach the same key through unlockKey(). The last test compares the
 * two AES engines with each other and with OpenSSL.
 */
#include "sync/cloudwallet/CloudWalletHeader.h"
#include "CloudWalletTestSupport.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/ContainerAes.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/md5.h>

using namespace Sync;
using namespace cloudwallettest;

namespace {

// Every field of a kind-2 header, in the order the program writes them.
const std::string kFullHeaderHex = "48454452 00000005"                  // HEDR begin
                                   "44425652 04000002 0D000000"         // DBVR 13
                                   "43485652 04000002 07000000"         // CHVR 7
                                   "4348544D 08000003 0011223344556677" // CHTM
                                   "48494E54 03000004 486921 00"        // HINT "Hi!"
                                   "434D504D 04000002 01000000"         // CMPM
                                   "454E434D 04000002 01000000"         // ENCM
                                   "4B45594D 04000002 02000000"         // KEYM 2
                                   "53414C54 04000001 A1A2A3A4"         // SALT
                                   "49544552 04000002 E8030000"         // ITER 1000
                                   "49564543 02000001 B1B2 0000"        // IVEC
                                   "50575644 04000001 C1C2C3C4"         // PWVD
                                   "494E5354 03000001 D1D2D3 00"        // INST
                                   "494E5244 04000002 10270000"         // INRD 10000
                                   "494E4956 01000001 E1 000000"        // INIV
                                   "4E4F5057 04000002 01000000"         // NOPW 1
                                   "48454452 00000006";                 // HEDR end

// Reads a header from bytes that start after the group's begin section.
int32_t readHeaderFrom(const Bytes& bytes, CloudWalletHeader& header)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffReader> reader = new sbffReader(files.reading(bytes));
    return header.read(*reader);
}

// The dropped 8 bytes are one section header, a 4-byte tag and a 4-byte word of size and type, so
// the digits must give at least that many bytes.
Bytes afterBegin(const std::string& hex)
{
    const Bytes bytes = hexBytes(hex);
    return Bytes(bytes.begin() + 8, bytes.end());
}

Bytes written(const CloudWalletHeader& header)
{
    MemoryFiles files;
    cpplib::TCRefPtr<sbffWriter> writer = new sbffWriter(files.writing());
    EXPECT_EQ(0, header.write(*writer, sbffTag("HEDR")));
    return files.written();
}

// Stores the low 16 bits of each character, low byte first: U+00E9 becomes E9 00. The text must
// stay within U+FFFF, because no surrogate pairs are built.
Bytes utf16le(const std::wstring& text)
{
    Bytes bytes;
    for (wchar_t c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

} // namespace

TEST(CloudWalletHeader, ReadsEveryFieldAndWritesThemBackInOrder)
{
    CloudWalletHeader header(2);
    ASSERT_EQ(0, readHeaderFrom(afterBegin(kFullHeaderHex), header));
    EXPECT_EQ(13u, header.getDbVersion());
    EXPECT_EQ(7u, header.getChangeVersion());
    // Numbers are little-endian, so the CHTM bytes 00 11 up to 77 read as a value that starts with
    // 0x77.
    EXPECT_EQ(0x7766554433221100ull, header.getChangeTime());
    EXPECT_EQ(L"Hi!", header.getHint());
    EXPECT_EQ(2u, header.getKeyMethod());
    EXPECT_EQ(1000u, header.getIterations());
    EXPECT_EQ(10000u, header.getInstanceRounds());
    EXPECT_EQ(1u, header.getNoPassword());
    // Comparing the whole group also covers what has no getter check above: section order, types,
    // the zero padding to 4 bytes, and fields such as CMPM, IVEC and INIV.
    EXPECT_EQ(hexBytes(kFullHeaderHex), written(header));
}

// The instance salt, instance IV and no-password value are all set, yet kind 1 must leave out
// INST, INRD, INIV and NOPW. HINT, SALT, IVEC and PWVD are missing for another reason: nothing
// here gave them a value.
TEST(CloudWalletHeader, KindOneWritesNoInstanceOrNoPasswordSections)
{
    CloudWalletHeader header(1);
    header.setInstanceSalt(ByteBuffer(reinterpret_cast<const uint8_t*>("salt"), 4));
    header.setInstanceIv(ByteBuffer(16));
    header.setNoPassword(1);
    EXPECT_EQ((std::vector<std::string>{"HEDR", "DBVR", "CHVR", "CHTM", "CMPM", "ENCM", "KEYM", "ITER", "HEDR"}),
              sectionTags(written(header)));
}

// INRD is written although no rounds were set, while INIV is left out because no instance IV was
// given.
TEST(CloudWalletHeader, KindTwoWritesNoPasswordOnlyWhenKnown)
{
    CloudWalletHeader header(2);
    header.setInstanceSalt(ByteBuffer(reinterpret_cast<const uint8_t*>("salt"), 4));
    header.setHint(L"hint");
    EXPECT_EQ((std::vector<std::string>{"HEDR", "DBVR", "CHVR", "CHTM", "HINT", "CMPM", "ENCM", "KEYM", "ITER", "INST",
                                        "INRD", "HEDR"}),
              sectionTags(written(header)));
    // Zero is a known value, distinct from never having been set, so it must produce a section.
    // NOPW then takes index 11, between INRD at 10 and the closing HEDR.
    header.setNoPassword(0);
    EXPECT_EQ("NOPW", sectionTags(written(header)).at(11));
}

TEST(CloudWalletHeader, SkipsUnknownTagsAndIgnoresAnUnknownNoPasswordValue)
{
    CloudWalletHeader header(2);
    // The value set beforehand shows that NOPW 7 is ignored and not stored: it must still be 0
    // after the read.
    header.setNoPassword(0);
    // CHVR comes after all the unknown sections, so reading 5 from it proves that each skip ended
    // on a section boundary. The first one holds 5 bytes and 3 of padding, so a skip that forgot
    // the padding would land inside it.
    const Bytes bytes = hexBytes("58585831 05000001 0102030405 000000" // unknown bytes, padded
                                 "58585832 08000002 0102030405060708"  // unknown u32 of 8 bytes
                                 "58585833 03000004 616263 00"         // unknown text
                                 "58585834 08000003 0102030405060708"  // unknown u64
                                 "4E4F5057 04000002 07000000"          // NOPW 7
                                 "43485652 04000002 05000000"          // CHVR 5
                                 "48454452 00000006");
    ASSERT_EQ(0, readHeaderFrom(bytes, header));
    EXPECT_EQ(0u, header.getNoPassword());
    EXPECT_EQ(5u, header.getChangeVersion());
}

// Both counts must be at least 1, and ITER may go up to 10,000,000 inclusive. The values are
// little-endian: 81 96 98 00 is 0x00989681, which is 10,000,001, one past the limit. A number may
// also be stored in two bytes, but a section of the wrong type is refused with its own code.
TEST(CloudWalletHeader, RefusesIterationCountsOutsideTheSaneRange)
{
    const struct {
        const char* hex;
        int32_t expected;
    } cases[] = {
        {"49544552 04000002 00000000", kUnexpectedSection}, // ITER 0
        {"49544552 04000002 FFFFFFFF", kUnexpectedSection}, // ITER 0xFFFFFFFF
        {"49544552 04000002 81969800", kUnexpectedSection}, // ITER 10,000,001
        {"494E5244 04000002 00000000", kUnexpectedSection}, // INRD 0
        {"494E5244 04000002 FFFFFFFF", kUnexpectedSection}, // INRD 0xFFFFFFFF
        {"49544552 04000002 80969800", 0},                  // ITER 10,000,000
        {"49544552 04000002 01000000", 0},                  // ITER 1
        {"49544552 02000002 0100 0000", 0},                 // ITER 1 in two bytes
        {"49544552 04000001 01000000", kSbffWrongType},     // ITER as bytes
    };
    for (const auto& c : cases) {
        CloudWalletHeader header(2);
        // The closing HEDR lets an accepted count reach the normal end of the group and return 0,
        // so a nonzero code can only come from the section under test. The header is new for each
        // case, so no count carries over.
        EXPECT_EQ(c.expected, readHeaderFrom(hexBytes(std::string(c.hex) + "48454452 00000006"), header)) << c.hex;
    }
}

TEST(CloudWalletHeader, CreatedKeyVerifiesOnlyItsOwnBytes)
{
    CloudWalletHeader header(2);
    // A low count keeps the derivations short; nothing below depends on its value.
    header.setIterations(50);
    const Bytes bytes16(16, 0x5A);
    const ByteBuffer key = header.createKey(bytes16.data(), 16);
    ASSERT_EQ(32u, key.size());
    EXPECT_EQ(32u, header.getSalt().size());
    // The verifier encrypts 16 random bytes and the 16 password bytes. Those 32 bytes fill whole
    // AES blocks, so the padding adds one more: 48.
    EXPECT_EQ(48u, header.getVerifier().size());
    EXPECT_TRUE(header.verifyKey(key.data(), key.size(), bytes16.data(), 16));
    Bytes other = bytes16;
    // One flipped bit in the last byte is enough to fail, so the comparison must reach the end of
    // the password bytes.
    other[15] ^= 1;
    EXPECT_FALSE(header.verifyKey(key.data(), key.size(), other.data(), 16));
    // The right key cut to 16 bytes is refused too, because the key length counts.
    EXPECT_FALSE(header.verifyKey(key.data(), 16, bytes16.data(), 16));

    // The verifier size follows from 16 random bytes plus the password bytes, padded up to the
    // next multiple of 16. For 31 bytes, 47 becomes 48; for 32, 48 is already whole and becomes
    // 64; for 48, 64 becomes 80.
    for (const auto& [length, verifierSize] : {std::pair{31u, 48u}, std::pair{32u, 64u}, std::pair{48u, 80u}}) {
        const Bytes bytes(length, 0x33);
        ASSERT_EQ(32u, header.createKey(bytes.data(), length).size());
        EXPECT_EQ(verifierSize, header.getVerifier().size()) << length;
    }
}

// Follows a key through a file: one header creates it, a second one reads the salt, count and
// verifier and must derive the same 32 bytes from the password. OpenSSL's PBKDF2 with the same
// inputs confirms the result independently.
TEST(CloudWalletHeader, UnlockDerivesTheKeyOpenSslDerivesWithTheFilesCount)
{
    CloudWalletHeader writer(2);
    writer.setIterations(1234);
    const Bytes password = hexBytes("00112233445566778899AABBCCDDEEFF");
    const ByteBuffer created = writer.createKey(password.data(), uint32_t(password.size()));
    ASSERT_EQ(32u, created.size());

    // Read back from the file, so the count comes from "ITER".
    CloudWalletHeader reader(2);
    const Bytes file = written(writer);
    ASSERT_EQ(0, readHeaderFrom(Bytes(file.begin() + 8, file.end()), reader));
    EXPECT_EQ(1234u, reader.getIterations());
    const ByteBuffer key = reader.unlockKey(password.data(), uint32_t(password.size()));
    ASSERT_EQ(32u, key.size());
    const Bytes salt(reader.getSalt().data(), reader.getSalt().data() + reader.getSalt().size());
    EXPECT_EQ(opensslPbkdf2(password, salt, 1234, 32), Bytes(key.data(), key.data() + 32));
    EXPECT_EQ(created, key);

    // The verifier is the oracle's encryption of 16 random bytes and the password bytes.
    const Bytes verifier(reader.getVerifier().data(), reader.getVerifier().data() + reader.getVerifier().size());
    // Decrypting with the derived key strips the padding and leaves 32 bytes. The first 16 are
    // random and cannot be predicted, so only the second half is compared with the password.
    const Bytes plain = opensslAesCbc(false, key.data(), verifier);
    ASSERT_EQ(32u, plain.size());
    EXPECT_EQ(password, Bytes(plain.begin() + 16, plain.end()));

    Bytes wrong = password;
    wrong[0] ^= 0x80;
    // A wrong password gives an empty buffer and not a wrong key, so callers can test for empty().
    EXPECT_TRUE(reader.unlockKey(wrong.data(), uint32_t(wrong.size())).empty());
}

// The key method selects how a typed password becomes the bytes that the key is derived from.
// Method 1 is the MD5 of its UTF-16LE text, method 2 needs the instance salt, IV and rounds, and a
// method that is not known gives no bytes.
TEST(CloudWalletHeader, PasswordBytesByKeyMethod)
{
    const std::wstring password = L"S\u00e9same 1";
    CloudWalletHeader header(2);

    header.setKeyMethod(1);
    const Bytes utf16 = utf16le(password);
    Bytes md5(16);
    EVP_Digest(utf16.data(), utf16.size(), md5.data(), nullptr, EVP_md5(), nullptr);
    const ByteBuffer hashed = header.passwordBytesFor(password.c_str());
    EXPECT_EQ(md5, Bytes(hashed.data(), hashed.data() + hashed.size()));

    // Key method 2: the format-13 verifier of the instance fields, built here from OpenSSL parts.
    header.setKeyMethod(2);
    const Bytes salt = hexBytes("0102030405060708090A0B0C0D0E0F10");
    const Bytes iv = hexBytes("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    header.setInstanceRounds(300);
    header.setInstanceSalt(ByteBuffer(salt.data(), uint32_t(salt.size())));
    header.setInstanceIv(ByteBuffer(iv.data(), uint32_t(iv.size())));
    Bytes digest(32);
    EVP_Digest(utf16.data(), utf16.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    const Bytes walletKey = opensslPbkdf2(digest, salt, 300, 32);
    // The IV goes in as the first plaintext block under a zero IV, so its ciphertext chains into
    // the digest blocks. That makes 16 + 32 = 48 bytes, padded to 64, and dropping the first 16
    // leaves the 48 expected.
    Bytes plain = iv;
    plain.insert(plain.end(), digest.begin(), digest.end());
    const Bytes cipher = opensslAesCbc(true, walletKey.data(), plain);
    const Bytes expected(cipher.begin() + 16, cipher.end());
    const ByteBuffer verifier = header.passwordBytesFor(password.c_str());
    EXPECT_EQ(expected, Bytes(verifier.data(), verifier.data() + verifier.size()));

    header.setInstanceIv(ByteBuffer(8)); // not an IV: no bytes
    EXPECT_TRUE(header.passwordBytesFor(password.c_str()).empty());
    header.setKeyMethod(3);
    EXPECT_TRUE(header.passwordBytesFor(password.c_str()).empty());
}

TEST(CloudWalletHeader, PlatformAndOwnAesGiveTheSameBytes)
{
    const Bytes key = hexBytes("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    // The lengths sit on both sides of the block size. Padding is always added: 0 bytes become 16,
    // 15 become 16, 16 become 32 and 100 become 112.
    for (uint32_t length : {0u, 1u, 15u, 16u, 17u, 100u}) {
        // Encryption works in place, so each buffer has 16 spare bytes for the padding.
        Bytes viaPlatform(length + 16, 0x42), viaOwn(length + 16, 0x42);
        uint32_t platformLength = 0, ownLength = 0;
        ASSERT_TRUE(
            containerEncrypt(key.data(), viaPlatform.data(), length, length + 16, platformLength, AesEngine::Platform));
        ASSERT_TRUE(containerEncrypt(key.data(), viaOwn.data(), length, length + 16, ownLength, AesEngine::Own));
        ASSERT_EQ(platformLength, ownLength);
        // The buffers are cut to the ciphertext length before the comparison, because bytes can
        // remain behind it: for 17, the buffer has 33 bytes and the ciphertext 32.
        viaPlatform.resize(platformLength);
        viaOwn.resize(ownLength);
        EXPECT_EQ(viaPlatform, viaOwn) << length;
        EXPECT_EQ(opensslAesCbc(true, key.data(), Bytes(length, 0x42)), viaOwn) << length;

        // Each engine decrypts what the other encrypted, so both must agree on the padding to
        // recover the length.
        uint32_t plainLength = 0;
        ASSERT_TRUE(containerDecrypt(key.data(), viaPlatform.data(), platformLength, plainLength, AesEngine::Own));
        ASSERT_TRUE(containerDecrypt(key.data(), viaOwn.data(), ownLength, plainLength, AesEngine::Platform));
        EXPECT_EQ(length, plainLength);
    }
}
