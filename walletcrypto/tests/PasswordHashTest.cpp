#include "CryptoTestSupport.h"

#include "walletcrypto/PasswordHash.h"

#include <openssl/evp.h>

namespace {

Bytes digestOf(const EVP_MD* md, const Bytes& data)
{
    Bytes digest(EVP_MD_get_size(md));
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &size, md, nullptr);
    return digest;
}

// UTF-16LE units written out by hand, low byte first.
Bytes units(std::initializer_list<uint16_t> list)
{
    Bytes bytes;
    for (uint16_t unit : list) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

Bytes repeatedUnit(uint16_t unit, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

Bytes walletHash(const std::wstring& password)
{
    Bytes hash(16);
    hashWalletPassword(password.c_str(), hash.data());
    return hash;
}

Bytes cappedHash(const std::wstring& password)
{
    Bytes hash(16);
    hashWalletPasswordCapped(password.c_str(), hash.data());
    return hash;
}

} // namespace

TEST(PasswordHash, HashesTheUtf16LittleEndianBytes)
{
    struct Case {
        std::wstring password;
        Bytes hashed;
    };
    const Case cases[] = {
        {L"", {}},
        {L"abc", units({'a', 'b', 'c'})},
        {L"\u00e9\u20ac", units({0x00e9, 0x20ac})},
        // One unit per character is room for a pair only when it does not come last...
        {L"\U0001F600ab", units({0xd83d, 0xde00, 'a'})},
        // ...so the pair that would need the last unit is dropped, and what follows with it.
        {L"a\U0001F600", units({'a'})},
        {L"\U0001F600\U0001F600\U0001F600", units({0xd83d, 0xde00})},
        {L"\U0001F600", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walletHash(c.password), digestOf(EVP_md5(), c.hashed)) << c.password.size();
        Bytes sha(32);
        sha256OfPassword(c.password.c_str(), sha.data());
        EXPECT_EQ(sha, digestOf(EVP_sha256(), c.hashed)) << c.password.size();
    }
    EXPECT_EQ(toHex(walletHash(L"")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(PasswordHash, CappedHashCoversAtMost55Bytes)
{
    // 27 characters are 54 bytes: both hashes agree.
    const std::wstring short27(27, L'p');
    EXPECT_EQ(cappedHash(short27), walletHash(short27));

    // 30 characters: the full hash takes 60 bytes, the capped one 55.
    const std::wstring long30(30, L'p');
    EXPECT_EQ(walletHash(long30), digestOf(EVP_md5(), repeatedUnit('p', 30)));
    Bytes first55 = repeatedUnit('p', 30);
    first55.resize(55);
    EXPECT_EQ(cappedHash(long30), digestOf(EVP_md5(), first55));
    EXPECT_NE(cappedHash(long30), walletHash(long30));

    // Only the low byte of the 28th character counts.
    const std::wstring a = std::wstring(27, L'p') + L"A", b = std::wstring(27, L'p') + L"\u0141";
    EXPECT_EQ(cappedHash(a), cappedHash(b));
    EXPECT_NE(walletHash(a), walletHash(b));
}

TEST(PasswordHash, Sha256OfUtf16TextStopsAtTheTerminator)
{
    const char16_t text[] = {u'a', 0xd83d, 0xde00, 0, u'z'};
    Bytes digest(32);
    sha256OfUtf16Text(text, digest.data());
    EXPECT_EQ(digest, digestOf(EVP_sha256(), units({'a', 0xd83d, 0xde00})));
}
