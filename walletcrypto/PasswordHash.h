#pragma once
#include <cstdint>
#include <vector>

// The password digests stored in wallet files. Every one hashes the same bytes: the wide
// password converted to UTF-16 into a buffer of n + 1 units (n = number of wide characters),
// where a surrogate pair that no longer fits whole ends the text, then each unit as two bytes,
// low byte first. A password of characters up to U+FFFF is hashed as its exact UTF-16LE form;
// one with higher characters loses its last units. Stored hashes depend on this rule.

// The UTF-16LE bytes of `text` converted into a buffer of `unitCapacity` units (terminator
// included) by the rule above. The caller wipes them (secureWipe) after use.
std::vector<uint8_t> walletUtf16Bytes(const wchar_t* text, int unitCapacity);

// SHA-256 of the units before the terminator, two bytes per unit, low byte first.
void sha256OfUtf16Text(const char16_t* text, uint8_t digest[32]);
// SHA-256 of the password's UTF-16LE bytes: the input of the format-13 key derivation.
void sha256OfPassword(const wchar_t* password, uint8_t digest[32]);
// MD5 of the password's UTF-16LE bytes: the password hash of format 7 to 12 wallets.
void hashWalletPassword(const wchar_t* password, uint8_t hash[16]);
// MD5 of at most the first 55 of those bytes: the password hash of format 1 to 6 wallets.
void hashWalletPasswordCapped(const wchar_t* password, uint8_t hash[16]);
