#include "rest/GoogleDriveRequest.h"

#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/GoogleDriveErrorText.h"
#include "rest/NullValue.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"

namespace cpprestlib {

GoogleDrive::AsyncRequest::AsyncRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion)
    : m_client(std::move(client)), m_platform(m_client->m_platform), m_completion(std::move(completion))
{}

GoogleDrive::AsyncRequest::~AsyncRequest() = default;

void GoogleDrive::AsyncRequest::deliverCompletion(bool success, uint32_t status, const wchar_t* message)
{
    invokeCompletion(new CompletionArgs(success, status, message));
}

void GoogleDrive::AsyncRequest::invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args)
{
    cpplib::TCRefPtr<Completion> completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion->invoke(std::move(args));
}

void GoogleDrive::AsyncRequest::finish(bool success, uint32_t status, const wchar_t* message)
{
    const cpplib::TCRefPtr<AsyncRequest> self(this);
    m_client->m_pending.remove(self);
    deliverCompletion(success, status, message);
}

void GoogleDrive::AsyncRequest::onResponse(HTTPClient::Args) {}

void GoogleDrive::AsyncRequest::onMediaResponse(HTTPClient::Args) {}

bool GoogleDrive::AsyncRequest::startWithFreshToken()
{
    if (!m_needsToken || m_client->m_tokens.isValid(m_client->now()))
        return start();
    FormBody body;
    body.add(L"client_id", m_client->m_clientId.text());
    if (!m_client->m_clientSecret.empty())
        body.add(L"client_secret", m_client->m_clientSecret.text());
    body.addEncoded(L"grant_type", L"refresh_token");
    body.add(L"refresh_token", m_client->m_tokens.refreshToken.text());
    return send<AsyncRequest>(makeFormRequest(endpointUrl(m_client->m_endpoints.token, L"/token"), body),
                              &AsyncRequest::onTokenRefreshed);
}

void GoogleDrive::AsyncRequest::onTokenRefreshed(HTTPClient::Args args)
{
    // A failed refresh is not reported by itself: the request runs with the token it has and its
    // own reply tells.
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() == ValueType::Record && json->getMember(L"error")->isNull())
        m_client->m_tokens.storeFrom(*json, m_client->now(), false);
    if (!start())
        finish(false, 0, L"Error starting request");
}

cpplib::TCRefPtr<HTTPRequest> GoogleDrive::AsyncRequest::apiRequest(uint32_t method, const std::wstring& path,
                                                                    const std::wstring& query) const
{
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_client->m_endpoints.api, path, query);
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, url);
    m_client->addAuthorization(*request);
    return request;
}

cpplib::TCRefPtr<HTTPRequest> GoogleDrive::AsyncRequest::serverUrlRequest(uint32_t method,
                                                                          const std::wstring& url) const
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parseVerbatim(url.c_str());
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, parsed);
    m_client->addAuthorization(*request);
    return request;
}

std::wstring GoogleDrive::AsyncRequest::filePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest)
{
    return base + (fileId.empty() ? std::wstring() : L"/" + fileId) + rest;
}

cpplib::TCRefPtr<Value> GoogleDrive::AsyncRequest::readJsonReply(const HTTPClient::Args& args, bool recordRequired)
{
    const uint32_t status = replyStatus(args);
    if (status != 200) {
        finish(false, status, transportErrorText(args).c_str());
        return nullptr;
    }
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() != ValueType::Record) {
        if (!recordRequired)
            return NullValue::create();
        finish(false, 200, L"Invalid response");
        return nullptr;
    }
    if (!json->getMember(L"error")->isNull()) {
        finish(false, 200, driveErrorText(*json).c_str());
        return nullptr;
    }
    return json;
}

} // namespace cpprestlib
