#pragma once
#include "base/PlatformFactory.h"
#include "base/http/HTTPClient.h"
#include "rest/SecretText.h"
#include "rest/Value.h"

#include <cstdint>
#include <string>

namespace cpprestlib {

// The user's tokens as a cloud client holds them.
struct OAuthTokens {
    SecretText accessToken;
    uint32_t expiresIn = 0; // seconds, as last received
    uint32_t tokenTime = 0; // seconds since 1970 when the access token was received
    SecretText refreshToken;

    // Not empty and valid until at least 10 seconds from now, in unsigned 32-bit arithmetic, so
    // a token is refreshed 10 seconds before it runs out.
    bool isValid(uint32_t now) const;

    // Copies out each value whose pointer is not null.
    void copyOut(std::wstring* access, std::wstring* refresh, uint32_t* time, uint32_t* expires) const;
    // Sets each text that is not null and each number that is not 0.
    void set(const wchar_t* access, const wchar_t* refresh, uint32_t time, uint32_t expires);

    // From a token record without error: "access_token", "expires_in" and, when asked,
    // "refresh_token", each only when present; tokenTime becomes now.
    void storeFrom(const Value& record, uint32_t now, bool withRefreshToken);
};

// Seconds since 1970 from the platform's clock; 0 without one.
uint32_t platformSeconds(cpplib::PlatformFactory* platform);

// What a code exchange ended with.
struct TokenExchangeResult {
    bool success = false;
    uint32_t status = 0;
    std::wstring message;
};

// Reads the reply to a code exchange, storing its tokens on success: an OAuth error record fails
// with its error text, a reply that is not JSON with the transport error text, or with "Invalid
// response" under status 200.
TokenExchangeResult readTokenExchangeReply(const HTTPClient::Args& args, OAuthTokens& tokens, uint32_t now);

} // namespace cpprestlib
