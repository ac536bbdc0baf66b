/*
 * Checks the building blocks of the OAuth sign-in one at a time and without a server: random state
 * and verifier, form encoding, error texts and the reading of token replies. Tests that need an
 * answer from the network build one with reply(), and error records are parsed from literals by
 * json(). The PKCE test steers the random source of the shared test platform, so it has to hand
 * back the system source before it ends.
 */
#include "RestTestPlatform.h"
#include "rest/GoogleDriveErrorText.h"
#include "rest/JSONParser.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthPkce.h"
#include "rest/OAuthReplies.h"
#include "rest/OAuthTokens.h"
#include "rest/OneDriveErrorText.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;

namespace {

// The value is used after the local parser reference is gone, and callers dereference it without a
// check, so the text should be well-formed JSON.
TCRefPtr<Value> json(const wchar_t* text)
{
    TCRefPtr<JSONParser> parser = new JSONParser;
    return parser->parse(text);
}

// The body's length is passed along with its bytes, so a body that is not valid UTF-8 reaches the
// code under test unchanged.
HTTPClient::Args reply(uint32_t status, const wchar_t* statusText, const std::string& body)
{
    TCRefPtr<HTTPResponse> response =
        new HTTPResponse(new HTTPUrl(false, L"h", L"/", nullptr, nullptr), status, statusText);
    return new HTTPClient::RequestCompletionArgs(
        response, ByteBuffer(reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())));
}

} // namespace

TEST(OAuthPkce, S256OfTheVerifierOfRfc7636AppendixB)
{
    // SHA-256 gives 32 bytes, which base64url without padding writes as 43 characters; the '-'
    // stands where plain base64 has '+'.
    EXPECT_EQ(L"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
              codeChallengeS256(L"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
}

TEST(OAuthPkce, StateAndVerifierComeFromTheRandomBytes)
{
    kestrintesting::ScriptedPlatform& platform = restTestPlatform();
    // Seven bytes serve sixteen characters because the script repeats: Z010Y1N twice, then Z0. The
    // expected characters fit byte * 35 / 255 rounded down, so 171 gives 23, which is N when A
    // counts as 10.
    platform.scriptRandomBytes({255, 7, 8, 0, 254, 9, 0xAB});
    std::wstring state;
    ASSERT_TRUE(makeSignInState(&platform, state));
    // 255 is the only byte that reaches Z; 7 still maps to 0, 8 to 1, 254 to Y, 171 to N.
    EXPECT_EQ(L"Z010Y1NZ010Y1NZ0", state);
    SecretText verifier;
    ASSERT_TRUE(makeCodeVerifier(&platform, verifier));
    // 64 bytes at two hex digits each make 128 characters, the longest verifier RFC 7636 allows.
    // The text begins with FF, so the verifier reads the script from its first byte again.
    ASSERT_EQ(128u, verifier.text().size());
    EXPECT_EQ(L"FF070800FE09ABFF", verifier.text().substr(0, 16));

    platform.useSystemRandomBytes();
    ASSERT_TRUE(makeCodeVerifier(&platform, verifier));
    EXPECT_EQ(std::wstring::npos, verifier.text().find_first_not_of(L"0123456789ABCDEF"));
    ASSERT_TRUE(makeSignInState(&platform, state));
    EXPECT_EQ(16u, state.size());
    EXPECT_EQ(std::wstring::npos, state.find_first_not_of(L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"));

    // Both calls must fail without random bytes, since a state or verifier made without them could
    // be predicted.
    platform.failRandomBytes();
    EXPECT_FALSE(makeSignInState(&platform, state));
    EXPECT_FALSE(makeCodeVerifier(&platform, verifier));
    platform.useSystemRandomBytes();
}

TEST(OAuthForm, ValuesAreEncodedWithTheUnreservedSetOnly)
{
    // A space becomes %20 and not '+', and U+00E9 is escaped as its two UTF-8 bytes.
    const struct {
        const wchar_t* value;
        const wchar_t* encoded;
    } cases[] = {
        {L"1//0a+b&c", L"1%2F%2F0a%2Bb%26c"},
        {L"a=b%c d", L"a%3Db%25c%20d"},
        {L"Az09-._~", L"Az09-._~"},
        {L"http://127.0.0.1:8080/", L"http%3A%2F%2F127.0.0.1%3A8080%2F"},
        {L"\u00e9", L"%C3%A9"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.encoded, formEncode(c.value)) << c.encoded;

    FormBody body;
    // addEncoded() takes the value as it stands: encoding 4%2Fabc once more would send 4%252Fabc.
    // add() escapes the '+', which a form decoder would otherwise read as a space.
    body.addEncoded(L"code", L"4%2Fabc");
    body.add(L"client_secret", L"s+e");
    body.addEncoded(L"grant_type", L"authorization_code");
    EXPECT_EQ(L"code=4%2Fabc&client_secret=s%2Be&grant_type=authorization_code", body.text());
}

TEST(OAuthReplies, ErrorTextsOfTokenAndDriveRecords)
{
    // The error code goes into brackets only when a description precedes it.
    EXPECT_EQ(L"Bad(x)", oauthErrorText(*json(L"{\"error\": \"x\", \"error_description\": \"Bad\"}")));
    EXPECT_EQ(L"x", oauthErrorText(*json(L"{\"error\": \"x\"}")));
    EXPECT_EQ(L"", oauthErrorText(*json(L"{\"access_token\": \"t\"}")));

    EXPECT_EQ(L"A(b)\nC(d)", driveErrorText(*json(L"{\"error\": {\"errors\": [{\"message\": \"A\", \"reason\": \"b\"}, "
                                                  L"{\"reason\": \"d\", \"message\": \"C\"}], \"code\": 403}}")));
    // Without "errors": the error member's own text, for a record that of its first member.
    EXPECT_EQ(L"Not found", driveErrorText(*json(L"{\"error\": {\"message\": \"Not found\", \"code\": 404}}")));
    EXPECT_EQ(L"plain", driveErrorText(*json(L"{\"error\": \"plain\"}")));
    EXPECT_EQ(L"", driveErrorText(*json(L"{\"id\": \"1\"}")));

    // Unlike oauthErrorText(), a code without a message keeps its brackets here.
    EXPECT_EQ(L"M(C)", graphErrorText(*json(L"{\"error\": {\"code\": \"C\", \"message\": \"M\"}}")));
    EXPECT_EQ(L"(C)", graphErrorText(*json(L"{\"error\": {\"code\": \"C\"}}")));
    EXPECT_EQ(L"M", graphErrorText(*json(L"{\"error\": {\"message\": \"M\"}}")));
    EXPECT_EQ(L"", graphErrorText(*json(L"{\"value\": []}")));
}

TEST(OAuthReplies, TransportTextsAndBodiesThatAreNotJson)
{
    EXPECT_EQ(L"Error receiving response", transportErrorText(nullptr));
    // An empty status text counts as no text, even with a status of 500.
    EXPECT_EQ(L"Error receiving response", transportErrorText(reply(500, L"", "")));
    EXPECT_EQ(L"Connection refused", transportErrorText(reply(0, L"Connection refused", "")));
    EXPECT_EQ(0u, replyStatus(nullptr));
    EXPECT_EQ(503u, replyStatus(reply(503, L"x", "")));

    // A body that cannot be parsed gives a null Value, not a null pointer, so the result can be
    // asked for isNull() directly.
    EXPECT_TRUE(replyToJSON(reply(200, L"OK", "not json"))->isNull());
    EXPECT_TRUE(replyToJSON(reply(200, L"OK", "\"\xff\xfe\""))->isNull()); // not UTF-8
    EXPECT_TRUE(replyToJSON(reply(200, L"OK", ""))->isNull());
    EXPECT_EQ(L"v", replyToJSON(reply(200, L"OK", "{\"k\": \"v\"}"))->getMember(L"k")->getString());
}

TEST(OAuthTokens, ATokenIsUsedUntilTenSecondsBeforeItRunsOut)
{
    OAuthTokens tokens;
    tokens.accessToken = L"t";
    tokens.tokenTime = 1000;
    tokens.expiresIn = 100;
    // 1000 + 100 - 10 = 1090 is the last second at which the token still counts as valid.
    EXPECT_TRUE(tokens.isValid(1090));
    EXPECT_FALSE(tokens.isValid(1091));
    tokens.accessToken = L"";
    EXPECT_FALSE(tokens.isValid(0));
}

TEST(OAuthTokens, AnExchangeReplyIsReadByTheRulesOfTheTokenEndpoint)
{
    // The same "<html>" body gives "Invalid response" with a 200 but the status text with a 500. A
    // JSON array parses, yet is refused like text that does not.
    const struct {
        uint32_t status;
        const wchar_t* statusText;
        const char* body;
        bool success;
        const wchar_t* message;
    } cases[] = {
        {200, L"OK", R"({"access_token": "a", "refresh_token": "r", "expires_in": 3599, "scope": "s"})", true, L""},
        {400, L"Bad Request", R"({"error": "invalid_grant", "error_description": "Bad Request"})", false,
         L"Bad Request(invalid_grant)"},
        {200, L"OK", "<html>", false, L"Invalid response"},
        {500, L"Internal Server Error", "<html>", false, L"Internal Server Error"},
        {0, L"Connection refused", "", false, L"Connection refused"},
        {200, L"OK", R"(["a"])", false, L"Invalid response"},
    };
    for (const auto& c : cases) {
        OAuthTokens tokens;
        // The old refresh token and the untouched tokenTime of 0 show that a failed exchange
        // writes nothing into tokens; 77 is the current time passed in, stored on success.
        tokens.refreshToken = L"old";
        const TokenExchangeResult result = readTokenExchangeReply(reply(c.status, c.statusText, c.body), tokens, 77);
        EXPECT_EQ(c.success, result.success) << c.body;
        EXPECT_EQ(c.status, result.status) << c.body;
        EXPECT_EQ(c.message, result.message) << c.body;
        EXPECT_EQ(c.success ? L"r" : L"old", tokens.refreshToken.text()) << c.body;
        EXPECT_EQ(c.success ? 77u : 0u, tokens.tokenTime) << c.body;
    }
}
