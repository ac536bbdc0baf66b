#include "rest/OneDriveRequest.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"
#include "rest/OneDriveCompletionArgs.h"
#include "rest/OneDriveErrorText.h"

#include <algorithm>

namespace cpprestlib {

OneDrive::AsyncRequest::AsyncRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion)
    : m_client(std::move(client)), m_platform(m_client->m_platform), m_completion(std::move(completion))
{}

OneDrive::AsyncRequest::~AsyncRequest() = default;

void OneDrive::AsyncRequest::deliverCompletion(bool success, uint32_t status, const wchar_t* message)
{
    invokeCompletion(new CompletionArgs(success, status, message));
}

void OneDrive::AsyncRequest::invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args)
{
    cpplib::TCRefPtr<Completion> completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion->invoke(std::move(args));
}

void OneDrive::AsyncRequest::finish(bool success, uint32_t status, const wchar_t* message)
{
    const cpplib::TCRefPtr<AsyncRequest> self(this);
    m_client->m_pending.remove(self);
    deliverCompletion(success, status, message);
}

void OneDrive::AsyncRequest::onResponse(HTTPClient::Args) {}

void OneDrive::AsyncRequest::onMediaResponse(HTTPClient::Args) {}

bool OneDrive::AsyncRequest::startWithFreshToken()
{
    if (!m_needsToken || m_client->m_tokens.isValid(m_client->now()))
        return start();
    FormBody body;
    body.add(L"client_id", m_client->m_clientId.text());
    body.add(L"scope", L"offline_access Files.ReadWrite User.Read");
    body.addEncoded(L"grant_type", L"refresh_token");
    body.add(L"refresh_token", m_client->m_tokens.refreshToken.text());
    return send<AsyncRequest>(
        makeFormRequest(endpointUrl(m_client->m_endpoints.login, L"/common/oauth2/v2.0/token"), body),
        &AsyncRequest::onTokenRefreshed);
}

void OneDrive::AsyncRequest::onTokenRefreshed(HTTPClient::Args args)
{
    if (args && args->getResponse() && args->getResponse()->getStatusCode() == 0)
        return finish(false, 0, args->getResponse()->getStatusText().c_str()); // the transport failed
    // A refused refresh is not reported by itself: the request runs with the token it has and its
    // own reply tells.
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() == ValueType::Record && json->getMember(L"error")->isNull()) {
        m_client->m_tokens.storeFrom(*json, m_client->now(), true);
        m_client->m_refreshTokenUpdated = true;
    }
    if (!start())
        finish(false, 0, L"Error starting request");
}

cpplib::TCRefPtr<HTTPRequest> OneDrive::AsyncRequest::graphRequest(uint32_t method, const std::wstring& path,
                                                                   const std::wstring& query) const
{
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_client->m_endpoints.graph, L"/v1.0" + path, query);
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, url);
    m_client->addAuthorization(*request);
    return request;
}

cpplib::TCRefPtr<HTTPRequest> OneDrive::AsyncRequest::serverUrlRequest(uint32_t method, const std::wstring& url)
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parseVerbatim(url.c_str());
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    return new HTTPRequest(method, parsed);
}

std::wstring OneDrive::AsyncRequest::drivePath(const std::wstring& folder)
{
    static const wchar_t* const special[] = {L"approot", L"cameraroll", L"documents", L"music", L"photos"};
    if (folder.empty())
        return L"/me/drive/root";
    if (std::find(std::begin(special), std::end(special), folder) != std::end(special))
        return L"/me/drive/special/" + folder;
    return L"/me/drive/items/" + folder;
}

int64_t OneDrive::AsyncRequest::fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const
{
    const cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform ? m_platform->getFileSystem() : nullptr;
    const cpplib::TCRefPtr<cpplib::FileStream> stream =
        files && file ? files->openStreamForFile(file, cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                                                 cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                                                 cpplib::OpenOptions::None)
                      : nullptr;
    if (!stream)
        return -1;
    const int64_t size = stream->getSize();
    stream->close();
    return size;
}

cpplib::TCRefPtr<Value> OneDrive::AsyncRequest::readGraphReply(const HTTPClient::Args& args,
                                                               std::initializer_list<uint32_t> successes)
{
    const uint32_t status = replyStatus(args);
    if (std::find(successes.begin(), successes.end(), status) == successes.end()) {
        finish(false, status, transportErrorText(args).c_str());
        return nullptr;
    }
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (!json->getMember(L"error")->isNull()) {
        finish(false, status, graphErrorText(*json).c_str());
        return nullptr;
    }
    return json;
}

} // namespace cpprestlib
