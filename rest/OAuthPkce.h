#pragma once
#include "base/PlatformFactory.h"
#include "rest/SecretText.h"

#include <string>

namespace cpprestlib {

// The PKCE code verifier of one sign-in: 64 random bytes as 128 upper-case hexadecimal digits.
// False when the platform gives no random bytes.
bool makeCodeVerifier(cpplib::PlatformFactory* platform, SecretText& verifier);

// The S256 code challenge (RFC 7636): base64url of SHA-256 of the verifier, without padding.
std::wstring codeChallengeS256(const std::wstring& verifier);

// The anti-forgery state of one sign-in: 16 random bytes, each byte b as the character at
// b * 35 / 255 of 0-9A-Z. False when the platform gives no random bytes.
bool makeSignInState(cpplib::PlatformFactory* platform, std::wstring& state);

} // namespace cpprestlib
