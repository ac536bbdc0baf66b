/*
 * Keeps a user's tokens with their lifetime, and fills them from the caller or from a server
 * reply. readTokenExchangeReply sorts a reply into error or success and calls storeFrom only on
 * success, so a failed exchange leaves the old tokens in place. Times are the caller's `now` in
 * seconds, which must come from the same clock in storeFrom and isValid.
 */
#include "rest/OAuthTokens.h"

#include "rest/OAuthReplies.h"

namespace cpprestlib {

bool OAuthTokens::isValid(uint32_t now) const
{
    // Received at 1000 with a lifetime of 3600, the token ends at 4600: it counts as valid at 4590
    // and no longer at 4591.
    return !accessToken.empty() && uint32_t(expiresIn + tokenTime) >= uint32_t(now + 10);
}

void OAuthTokens::copyOut(std::wstring* access, std::wstring* refresh, uint32_t* time, uint32_t* expires) const
{
    if (access)
        *access = accessToken.text();
    if (refresh)
        *refresh = refreshToken.text();
    if (time)
        *time = tokenTime;
    if (expires)
        *expires = expiresIn;
}

void OAuthTokens::set(const wchar_t* access, const wchar_t* refresh, uint32_t time, uint32_t expires)
{
    // Null and 0 mean "keep", so no time can be set back to 0 here; an empty text that is not null
    // is still assigned.
    if (access)
        accessToken = access;
    if (refresh)
        refreshToken = refresh;
    if (time)
        tokenTime = time;
    if (expires)
        expiresIn = expires;
}

uint32_t platformSeconds(cpplib::PlatformFactory* platform)
{
    const cpplib::TCRefPtr<cpplib::TimeSystem> time = platform ? platform->getTimeSystem() : nullptr;
    return time ? time->nowSeconds() : 0;
}

void OAuthTokens::storeFrom(const Value& record, uint32_t now, bool withRefreshToken)
{
    const cpplib::TCRefPtr<Value> access = record.getMember(L"access_token");
    if (!access->isNull())
        accessToken = access->getString();
    const cpplib::TCRefPtr<Value> refresh = record.getMember(L"refresh_token");
    if (withRefreshToken && !refresh->isNull())
        refreshToken = refresh->getString();
    const cpplib::TCRefPtr<Value> expires = record.getMember(L"expires_in");
    // Without "expires_in" the earlier lifetime stays and is counted from the new tokenTime.
    if (!expires->isNull())
        expiresIn = uint32_t(expires->getNumber());
    tokenTime = now;
}

TokenExchangeResult readTokenExchangeReply(const HTTPClient::Args& args, OAuthTokens& tokens, uint32_t now)
{
    // Starts as a failure, so a body that is no record under status 200 needs no branch of its
    // own.
    TokenExchangeResult result{false, replyStatus(args), L"Invalid response"};
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() == ValueType::Record) {
        // The record decides before the status does: a 400 with "error" reports the server's own
        // text, not the transport's.
        if (!json->getMember(L"error")->isNull()) {
            result.message = oauthErrorText(*json);
        } else {
            tokens.storeFrom(*json, now, true);
            result.success = true;
            result.message.clear();
        }
    } else if (result.status != 200) {
        result.message = transportErrorText(args);
    }
    return result;
}

} // namespace cpprestlib
