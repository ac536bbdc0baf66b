/*
 * Turns wide-character passwords into UTF-16LE bytes and feeds them to MD5 or SHA-256. The three
 * password digests share one conversion, passwordBytes, whose result wipes itself at the end of
 * its scope, while sha256OfUtf16Text reads UTF-16 input directly. Stored hashes depend on the
 * exact bytes, so a change to the conversion changes the password digests.
 */
#include "walletcrypto/PasswordHash.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "walletcrypto/Md5.h"
#include "walletcrypto/Sha256.h"

#include <cwchar>

namespace {

// The oldest formats hashed a fixed 55 bytes at most: 27 characters and the low byte of the 28th.
constexpr size_t kCappedHashBytes = 55;

// Wipes the password bytes whichever way the caller leaves.
struct WipedBytes {
    std::vector<uint8_t> bytes;
    ~WipedBytes() { cpplib::secureWipe(bytes.data(), bytes.size()); }
};

WipedBytes passwordBytes(const wchar_t* password)
{
    const size_t characters = password ? std::wcslen(password) : 0;
    // The extra unit is for the terminator: "abc" gets a capacity of 4 and yields 6 bytes. A null
    // password gets a capacity of 1 and yields none, so it hashes like an empty one.
    return {walletUtf16Bytes(password, int(characters) + 1)};
}

} // namespace

std::vector<uint8_t> walletUtf16Bytes(const wchar_t* text, int unitCapacity)
{
    std::vector<char16_t> units(size_t(unitCapacity > 0 ? unitCapacity : 1), u'\0');
    if (text && unitCapacity > 0)
        wideToUtf16(units.data(), unitCapacity, text);
    std::vector<uint8_t> bytes;
    // Reserving the full size keeps push_back from reallocating, which would leave an unwiped copy
    // of the password in freed memory.
    bytes.reserve(2 * units.size());
    for (char16_t unit : units) {
        if (unit == 0)
            break;
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    cpplib::secureWipe(units.data(), units.size() * sizeof(char16_t));
    return bytes;
}

void sha256OfUtf16Text(const char16_t* text, uint8_t digest[32])
{
    Sha256Context context;
    sha256Init(context);
    for (const char16_t* unit = text; unit && *unit; ++unit) {
        const uint8_t bytes[2] = {uint8_t(*unit), uint8_t(*unit >> 8)};
        sha256Update(context, bytes, 2);
    }
    sha256Final(context, digest);
}

void sha256OfPassword(const wchar_t* password, uint8_t digest[32])
{
    const WipedBytes utf16 = passwordBytes(password);
    Sha256Context context;
    sha256Init(context);
    sha256Update(context, utf16.bytes.data(), utf16.bytes.size());
    sha256Final(context, digest);
}

void hashWalletPassword(const wchar_t* password, uint8_t hash[16])
{
    const WipedBytes utf16 = passwordBytes(password);
    md5OfBuffer(hash, utf16.bytes.data(), uint32_t(utf16.bytes.size()));
}

void hashWalletPasswordCapped(const wchar_t* password, uint8_t hash[16])
{
    const WipedBytes utf16 = passwordBytes(password);
    // Up to 27 characters make at most 54 bytes, so such passwords hash the same here as in
    // hashWalletPassword.
    const size_t length = utf16.bytes.size() < kCappedHashBytes ? utf16.bytes.size() : kCappedHashBytes;
    md5OfBuffer(hash, utf16.bytes.data(), uint32_t(length));
}
