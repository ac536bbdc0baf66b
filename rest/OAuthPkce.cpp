/*
 * Makes the one-time values of a sign-in from the platform's random bytes: the code verifier, the
 * challenge derived from it, and the state. The challenge goes out with the sign-in URL and the
 * verifier only later with the code exchange, so one verifier has to be kept for both steps.
 * Without random bytes the two makers return false and leave their output as it was.
 */
#include "rest/OAuthPkce.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace cpprestlib {

namespace {

bool randomBytes(cpplib::PlatformFactory* platform, uint8_t* buffer, int count)
{
    const cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = platform ? platform->getCryptoSystem() : nullptr;
    return crypto && crypto->getRandomBytes(buffer, count);
}

} // namespace

bool makeCodeVerifier(cpplib::PlatformFactory* platform, SecretText& verifier)
{
    static const wchar_t hex[] = L"0123456789ABCDEF";
    uint8_t bytes[64];
    if (!randomBytes(platform, bytes, sizeof bytes))
        return false;
    std::wstring text;
    text.reserve(2 * sizeof bytes);
    // Each byte gives two digits, high half first: 0x4F becomes "4F". The 128 digits are the
    // longest verifier RFC 7636 allows.
    for (uint8_t b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 0x0F];
    }
    cpplib::secureWipe(bytes, sizeof bytes);
    verifier = std::move(text);
    return true;
}

std::wstring codeChallengeS256(const std::wstring& verifier)
{
    // The core libraries stay off OpenSSL (only the platform links it); Qt's SHA-256 serves.
    const std::string bytes = wideToUtf8String(verifier.c_str(), int(verifier.size()));
    // The hash covers the verifier's text, not the random bytes behind it. The 32-byte digest
    // gives 43 characters, and the URL alphabet lets them stand in a query without escaping.
    const QByteArray encoded =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return utf8ToWString(encoded.constData(), int(encoded.size()));
}

bool makeSignInState(cpplib::PlatformFactory* platform, std::wstring& state)
{
    static const wchar_t alphabet[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint8_t bytes[16];
    if (!randomBytes(platform, bytes, sizeof bytes))
        return false;
    state.clear();
    // The scaling keeps the index within 0 to 35: 0 gives '0', 128 gives 4480 / 255 = 17, which is
    // 'H', and 255 gives 'Z'.
    for (uint8_t b : bytes)
        state += alphabet[b * 35 / 255];
    return true;
}

} // namespace cpprestlib
