/*
 * Carries the shared course of a cloud drive operation from token to completion.
 * startWithFreshToken either calls the derived start() at once or first posts a refresh form,
 * whose reply comes to onTokenRefreshed and leads on to start(). Derived classes build their
 * requests here, pass the replies through readReply, and end in finish, which goes through the
 * virtual deliverCompletion to invokeCompletion. The tokens, the pending list and the HTTP client
 * belong to the shared client m_drive.
 */
#include "rest/CloudDriveRequest.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"

#include <algorithm>

namespace cpprestlib {

CloudDriveRequest::CloudDriveRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion)
    : m_drive(std::move(client)), m_platform(m_drive->m_platform), m_completion(std::move(completion))
{}

CloudDriveRequest::~CloudDriveRequest() = default;

void CloudDriveRequest::deliverCompletion(bool success, uint32_t status, const wchar_t* message)
{
    invokeCompletion(new CompletionArgs(success, status, message));
}

void CloudDriveRequest::invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args)
{
    // The member is emptied before the call, so a second finish, even one made from inside the
    // completion, finds nothing to invoke.
    cpplib::TCRefPtr<Completion> completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion->invoke(std::move(args));
}

void CloudDriveRequest::finish(bool success, uint32_t status, const wchar_t* message)
{
    // Removal from the pending list may drop the last other reference; self keeps this object
    // alive until the virtual deliverCompletion has returned.
    const cpplib::TCRefPtr<CloudDriveRequest> self(this);
    m_drive->m_pending.remove(self);
    deliverCompletion(success, status, message);
}

cpplib::TCRefPtr<HTTPRequest> CloudDriveRequest::apiRequest(uint32_t method, const std::wstring& path,
                                                            const std::wstring& query) const
{
    const cpplib::TCRefPtr<HTTPUrl> url = m_drive->apiUrl(path, query);
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, url);
    m_drive->addAuthorization(*request);
    return request;
}

cpplib::TCRefPtr<HTTPRequest> CloudDriveRequest::serverUrlRequest(uint32_t method, const std::wstring& url,
                                                                  bool withToken) const
{
    cpplib::TCRefPtr<HTTPRequest> request = verbatimRequest(method, url);
    if (request && withToken)
        m_drive->addAuthorization(*request);
    return request;
}

// An empty result means finish has already run, so the caller must return without finishing again.
// With successes {200}, a 404 ends in finish(false, 404, ...).
cpplib::TCRefPtr<Value> CloudDriveRequest::readReply(const HTTPClient::Args& args,
                                                     std::initializer_list<uint32_t> successes, bool recordRequired)
{
    const uint32_t status = replyStatus(args);
    if (std::find(successes.begin(), successes.end(), status) == successes.end()) {
        finish(false, status, transportErrorText(args).c_str());
        return nullptr;
    }
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (recordRequired && json->getType() != ValueType::Record) {
        finish(false, status, L"Invalid response");
        return nullptr;
    }
    // Checked even after an accepted status, so a 200 whose body has a non-null "error" still
    // fails the operation.
    if (!json->getMember(L"error")->isNull()) {
        finish(false, status, m_drive->m_api.errorText(*json).c_str());
        return nullptr;
    }
    return json;
}

void CloudDriveRequest::onResponse(HTTPClient::Args) {}

void CloudDriveRequest::onMediaResponse(HTTPClient::Args) {}

bool CloudDriveRequest::startWithFreshToken()
{
    if (!m_needsToken || m_drive->m_tokens.isValid(m_drive->now()))
        return start();
    FormBody body;
    body.add(L"client_id", m_drive->m_clientId.text());
    m_drive->addClientFields(body, TokenGrant::RefreshToken);
    body.addEncoded(L"grant_type", L"refresh_token");
    body.add(L"refresh_token", m_drive->m_tokens.refreshToken.text());
    // True here means that the refresh was sent, not the operation itself; if start() fails later,
    // the caller learns of it through the completion instead of this return value.
    return send<CloudDriveRequest>(makeFormRequest(m_drive->tokenUrl(), body), &CloudDriveRequest::onTokenRefreshed);
}

void CloudDriveRequest::onTokenRefreshed(HTTPClient::Args args)
{
    // Whether a failed refresh stops the operation is the client's choice: a text ends it here
    // with status 0, while std::nullopt goes on to start().
    if (const std::optional<std::wstring> failure = m_drive->takeRefreshReply(args))
        return finish(false, 0, failure->c_str());
    if (!start())
        finish(false, 0, L"Error starting request");
}

} // namespace cpprestlib
