/*
 * Holds a wallet's key and runs record data through AES-CBC or RC4, as the encryption type
 * selects. A key arrives through setKey, either directly or from setPassword, which hashes the
 * password text first. Encrypt and decrypt refuse without a key, then key the chosen cipher from
 * the stored bytes on each call, so the type may be changed before or after the key is set.
 */
#include "walletcrypto/Cryptor.h"

#include "base/SecureWipe.h"
#include "walletcrypto/Md5.h"
#include "walletcrypto/PasswordHash.h"
#include "walletcrypto/Sha256.h"

#include <cstring>
#include <cwchar>

namespace DBWallet {

namespace {

const wchar_t kPasswordKeyPrefix[] = L"Rozorod:";
constexpr size_t kPasswordKeyPrefixLength = 8;
// Characters of the password that reach the key; later ones change only the stored hash.
constexpr size_t kPasswordKeyCharacters = 47;
// Room for the prefix, 47 characters and the terminator.
constexpr int kPasswordKeyUnits = 56;

// The RC4 key bytes of types 0 to 3, taken from the key identity; type 4 uses the whole key.
constexpr size_t kRc4IdentityBytes[] = {5, 7, 8, 16};

} // namespace

Cryptor::Cryptor() : m_encryptionType(defaultEncryptionType()) {}

// The qualified call names the base version, the one a base destructor reaches in any case, since
// the derived part is already gone.
Cryptor::~Cryptor() { Cryptor::clearKey(); }

uint32_t Cryptor::defaultEncryptionType() { return kEncryptionTypeAes; }

bool Cryptor::isKeySet() const { return m_keySet; }

uint32_t Cryptor::getEncryptionType() const { return m_encryptionType; }

// Any value is stored unchecked; with a type above 5, encrypt and decrypt return false.
void Cryptor::setEncryptionType(uint32_t type) { m_encryptionType = type; }

void Cryptor::setPassword(const wchar_t* password)
{
    // 8 prefix characters, up to 47 of the password and a terminator make 56. The zero fill
    // matters because wcsncpy writes no terminator when the password has 47 characters or more. A
    // null password leaves the same text as an empty one.
    wchar_t text[kPasswordKeyPrefixLength + kPasswordKeyCharacters + 1] = {};
    std::wmemcpy(text, kPasswordKeyPrefix, kPasswordKeyPrefixLength);
    if (password)
        std::wcsncpy(text + kPasswordKeyPrefixLength, password, kPasswordKeyCharacters);

    std::vector<uint8_t> bytes = walletUtf16Bytes(text, kPasswordKeyUnits);
    // MD5 fills 16 of the 20 bytes; the last four stay zero and become the identity word.
    uint8_t identity[kKeyIdentityBlockSize] = {};
    uint8_t key[kCryptorKeySize];
    md5OfBuffer(identity, bytes.data(), uint32_t(bytes.size()));
    Sha256Context context;
    sha256Init(context);
    sha256Update(context, bytes.data(), bytes.size());
    sha256Final(context, key);

    // A virtual call, so a derived class can set up its own state for the new key as well.
    setKey(identity, key, 0);

    cpplib::secureWipe(text, sizeof text);
    cpplib::secureWipe(bytes.data(), bytes.size());
    cpplib::secureWipe(identity, sizeof identity);
    cpplib::secureWipe(key, sizeof key);
}

void Cryptor::resetKey() { clearKey(); }

void Cryptor::setKey(const uint8_t identity[kKeyIdentityBlockSize], const uint8_t key[kCryptorKeySize],
                     uint64_t keyRecordId)
{
    std::memcpy(m_keyIdentity, identity, kKeyIdentitySize);
    std::memcpy(&m_identityWord, identity + kKeyIdentitySize, sizeof m_identityWord);
    std::memcpy(m_key, key, kCryptorKeySize);
    m_keyRecordId = keyRecordId;
    m_keySet = true;
}

void Cryptor::getKey(uint8_t key[kCryptorKeySize], uint64_t* keyRecordId) const
{
    std::memcpy(key, m_key, kCryptorKeySize);
    if (keyRecordId)
        *keyRecordId = m_keyRecordId;
}

void Cryptor::clearKey()
{
    m_keySet = false;
    cpplib::secureWipe(m_keyIdentity, sizeof m_keyIdentity);
    cpplib::secureWipe(&m_identityWord, sizeof m_identityWord);
    cpplib::secureWipe(m_key, sizeof m_key);
    m_keyRecordId = 0;
    // The cipher contexts are cleared too, since they were keyed from the bytes wiped above.
    m_rc4.clear();
    m_aes.clear();
}

uint32_t Cryptor::blockOverhead() const { return m_encryptionType == kEncryptionTypeAes ? 16 : 0; }

bool Cryptor::keyRc4()
{
    // Types 0 to 3 index the four-entry length table, so this test also keeps the index in range:
    // type 2 takes the first 8 identity bytes. Type 4 uses the 32-byte key instead.
    if (m_encryptionType < kEncryptionTypeAes - 1)
        m_rc4.setKey(m_keyIdentity, kRc4IdentityBytes[m_encryptionType]);
    else if (m_encryptionType == kEncryptionTypeAes - 1)
        m_rc4.setKey(m_key, kCryptorKeySize);
    else
        return false;
    return true;
}

bool Cryptor::encrypt(const uint8_t* input, uint8_t* output, int64_t length, int64_t capacity)
{
    if (!m_keySet)
        return false;
    if (m_encryptionType == kEncryptionTypeAes) {
        m_aes.setKey(m_key);
        return aesCbcEncryptPadded(m_aes, input, output, length, capacity);
    }
    // keyRc4 stands last so that the cipher is keyed only after the arguments pass. It also
    // rejects unknown types.
    if (!input || !output || length < 0 || capacity < length || !keyRc4())
        return false;
    m_rc4.crypt(input, output, size_t(length));
    return true;
}

bool Cryptor::decrypt(const uint8_t* input, uint8_t* output, int64_t length, int64_t* outLength)
{
    if (!m_keySet)
        return false;
    if (m_encryptionType == kEncryptionTypeAes) {
        m_aes.setKey(m_key);
        return aesCbcDecrypt(m_aes, input, output, length, outLength);
    }
    if (!input || !output || length < 0 || !keyRc4())
        return false;
    // RC4 is its own inverse, so the same call as in encrypt restores the plaintext.
    m_rc4.crypt(input, output, size_t(length));
    if (outLength)
        *outLength = length;
    return true;
}

} // namespace DBWallet
