/*
 * Turns a secret into Base64 AES-CBC text and back, under a key text kept in the keyring. The
 * calls that take an account fetch the key, hand it to the WithKey pair and overwrite it
 * afterwards; the Tandrel pair only fixes the service name. Decryption must be given the same
 * service and account as encryption, since they address the key. The key is made on the first
 * request for it, whichever direction asks. A null text means failure, so an empty text that is
 * not null is a valid result.
 */
#include "appkit/LocalSecretEncryptor.h"

#include "appkit/KestrinError.h"
#include "appkit/Keychain.h"
#include "base/ByteBuffer.h"
#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "walletcrypto/AesCbcContext.h"
#include "walletmodel/xml/Base64.h"

#include <cstring>

namespace {

constexpr int kRandomBlockSize = 16;
constexpr int kKeyCodingError = 4;
constexpr int kTextCodingError = 6;
constexpr int kCipherError = 7;

// Gives callers the null text to return in the same statement; a caller that passes no error
// object learns of the failure from the null alone.
QString failWith(int code, ErrorObject* error)
{
    if (error)
        *error = KestrinError(code);
    return QString();
}

bool randomBytes(uint8_t* bytes, int count)
{
    cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    return crypto && crypto->getRandomBytes(bytes, count);
}

// The conversion stops at the first zero byte, so the buffer must hold zero-terminated text.
QString textOf(const ByteBuffer& base64) { return QString::fromLatin1(reinterpret_cast<const char*>(base64.data())); }

// The key of a key text; anything but exactly 32 bytes is refused, since a short key would be
// read past its end.
bool decodeKey(const QString& keyText, AesCbcContext& context)
{
    ByteBuffer key;
    if (keyText.isEmpty() || !base64Decode(keyText.toLatin1().constData(), key) ||
        key.size() != uint32_t(kAes256KeySize))
        return false;
    context.setKey(key.data());
    return true;
}

} // namespace

QString LocalSecretEncryptor::EncryptTandrelSecret(const QString& secret, const QString& account, ErrorObject* error)
{
    return EncryptSecret(secret, TandrelKeysService, account, error);
}

QString LocalSecretEncryptor::DecryptEncryptedTandrelSecret(const QString& encrypted, const QString& account,
                                                            ErrorObject* error)
{
    return DecryptEncryptedSecret(encrypted, TandrelKeysService, account, error);
}

QString LocalSecretEncryptor::EncryptSecret(const QString& secret, const QString& service, const QString& account,
                                            ErrorObject* error)
{
    // On failure the error is already set by this call, so the null is passed on without a
    // KestrinError of its own.
    QString key = GetEncryptionKeyForService(service, account, error);
    if (key.isNull())
        return QString();
    const QString encrypted = EncryptSecretWithKey(secret, key, error);
    key.fill(QChar(0));
    return encrypted;
}

QString LocalSecretEncryptor::DecryptEncryptedSecret(const QString& encrypted, const QString& service,
                                                     const QString& account, ErrorObject* error)
{
    QString key = GetEncryptionKeyForService(service, account, error);
    if (key.isNull())
        return QString();
    const QString secret = DecryptEncryptedSecretWithKey(encrypted, key, error);
    key.fill(QChar(0));
    return secret;
}

QString LocalSecretEncryptor::GetEncryptionKeyForService(const QString& service, const QString& account,
                                                         ErrorObject* error)
{
    const Keychain::Address address{service, account, QString()};
    QByteArray stored;
    Keychain::Result result = Keychain::copyData(address, stored);
    if (result.ok()) {
        const QString key = QString::fromUtf8(stored);
        cpplib::secureWipe(stored.data(), size_t(stored.size()));
        return key;
    }
    // Only a certain absence makes a new key. A locked keyring or a declined prompt falls through
    // to the error, because a fresh key could not open what the account's existing key has
    // encrypted.
    if (result.status == Keychain::statusItemNotFound) {
        uint8_t bytes[kAes256KeySize];
        if (!randomBytes(bytes, kAes256KeySize))
            return failWith(kKeyCodingError, error);
        const ByteBuffer text = base64Encode(bytes, sizeof bytes);
        cpplib::secureWipe(bytes, sizeof bytes);
        const QString key = textOf(text);
        // Adding, not storing, keeps a key that appeared since the lookup: the add then fails with
        // statusDuplicateItem and this call reports it instead of replacing that key.
        result = Keychain::add(address, key.toUtf8(), service + ' ' + account);
        if (result.ok())
            return key;
    }
    // Here the result is either the failed lookup's or, when a key had just been made, the failed
    // add's.
    if (error)
        *error = Keychain::errorWithStatus(result);
    return QString();
}

QString LocalSecretEncryptor::EncryptSecretWithKey(const QString& secret, const QString& keyText, ErrorObject* error)
{
    AesCbcContext context;
    if (!decodeKey(keyText, context))
        return failWith(kKeyCodingError, error);
    QByteArray plain = secret.toUtf8();
    // The secret ends at its first zero byte, as the decryption reads it.
    plain.truncate(qsizetype(std::strlen(plain.constData())));
    const int64_t length = kRandomBlockSize + plain.size();
    // The next multiple of the block size strictly above the length, so padding has room. With
    // 16-byte blocks a 5-byte secret gives length 21 and capacity 32; a 16-byte secret gives
    // length 32 and capacity 48.
    const int64_t capacity = (length / kAesBlockSize + 1) * kAesBlockSize;
    ByteBuffer buffer{uint32_t(capacity)};
    // A fresh random first block changes every later block through the chaining, so the same
    // secret encrypts to a different text each time.
    bool encrypted = !buffer.empty() && randomBytes(buffer.data(), kRandomBlockSize);
    if (encrypted) {
        std::memcpy(buffer.data() + kRandomBlockSize, plain.constData(), size_t(plain.size()));
        encrypted = aesCbcEncryptPadded(context, buffer.data(), buffer.data(), length, capacity);
    }
    // Runs before the result is checked, so the plain bytes are overwritten on failure too.
    cpplib::secureWipe(plain.data(), size_t(plain.size()));
    if (!encrypted)
        return failWith(kCipherError, error);
    return textOf(base64Encode(buffer.data(), buffer.size()));
}

QString LocalSecretEncryptor::DecryptEncryptedSecretWithKey(const QString& encrypted, const QString& keyText,
                                                            ErrorObject* error)
{
    AesCbcContext context;
    if (!decodeKey(keyText, context))
        return failWith(kKeyCodingError, error);
    ByteBuffer cipher;
    if (encrypted.isEmpty() || !base64Decode(encrypted.toLatin1().constData(), cipher))
        return failWith(kTextCodingError, error);
    // Only whole blocks reach the cipher.
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0)
        return failWith(kCipherError, error);
    ByteBuffer plain{cipher.size()};
    int64_t length = 0;
    if (plain.empty() || !aesCbcDecrypt(context, cipher.data(), plain.data(), cipher.size(), &length))
        return failWith(kCipherError, error);
    // Nothing follows the random block, as for an empty secret: the answer is empty but not null,
    // which callers can tell from a failure.
    if (length <= kRandomBlockSize)
        return QString("");
    // Skips the random block. The plain bytes need not end in zero, so the scan is bounded: a
    // decrypted length of 21 leaves at most 5 bytes to read.
    const char* text = reinterpret_cast<const char*>(plain.data()) + kRandomBlockSize;
    return QString::fromUtf8(text, qsizetype(strnlen(text, size_t(length - kRandomBlockSize))));
}
