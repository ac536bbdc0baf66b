#include "rest/OAuthTokens.h"

#include "rest/OAuthReplies.h"

namespace cpprestlib {

bool OAuthTokens::isValid(uint32_t now) const
{
    return !accessToken.empty() && uint32_t(expiresIn + tokenTime) >= uint32_t(now + 10);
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
    if (!expires->isNull())
        expiresIn = uint32_t(expires->getNumber());
    tokenTime = now;
}

TokenExchangeResult readTokenExchangeReply(const HTTPClient::Args& args, OAuthTokens& tokens, uint32_t now)
{
    TokenExchangeResult result{false, replyStatus(args), L"Invalid response"};
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() == ValueType::Record) {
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
