/*
 * Reads HTTP replies for the OAuth code: the body as JSON, the status, and a text to show for a
 * failure. A missing or unreadable body becomes a null value instead of an exception or a null
 * pointer, so readTokenExchangeReply can ask for the type at once.
 */
#include "rest/OAuthReplies.h"

#include "base/UnicodeConversions.h"
#include "rest/JSONParser.h"
#include "rest/NullValue.h"

namespace cpprestlib {

cpplib::TCRefPtr<Value> replyToJSON(const HTTPClient::Args& args)
{
    // The cast gives null for null args as well as for args of another type, so one test covers
    // both.
    const auto* reply = dynamic_cast<const HTTPClient::RequestCompletionArgs*>(args.get());
    if (!reply || reply->getBody().empty())
        return NullValue::create();
    const ByteBuffer& body = reply->getBody();
    const std::wstring text = utf8ToWString(reinterpret_cast<const char*>(body.data()), int(body.size()));
    if (text.empty())
        return NullValue::create();
    try {
        cpplib::TCRefPtr<JSONParser> parser = new JSONParser;
        return NullValue::orNull(parser->parse(text.c_str()));
    } catch (const JSONParser::JSONParserException&) {
        return NullValue::create();
    }
}

uint32_t replyStatus(const HTTPClient::Args& args)
{
    return args && args->getResponse() ? args->getResponse()->getStatusCode() : 0;
}

std::wstring transportErrorText(const HTTPClient::Args& args)
{
    // Args without a response leave the text empty, and so reach the same fallback as a reply with
    // no status text.
    const std::wstring text = args && args->getResponse() ? args->getResponse()->getStatusText() : std::wstring();
    return text.empty() ? L"Error receiving response" : text;
}

std::wstring oauthErrorText(const Value& record)
{
    const cpplib::TCRefPtr<Value> error = record.getMember(L"error");
    if (error->isNull())
        return {};
    const cpplib::TCRefPtr<Value> description = record.getMember(L"error_description");
    if (description->isNull())
        return error->getString();
    // Error "invalid_grant" with the description "Token expired" reads "Token
    // expired(invalid_grant)".
    return description->getString() + L"(" + error->getString() + L")";
}

} // namespace cpprestlib
