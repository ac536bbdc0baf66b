#include "rest/CloudDriveRequest.h"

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
    cpplib::TCRefPtr<Completion> completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion->invoke(std::move(args));
}

void CloudDriveRequest::finish(bool success, uint32_t status, const wchar_t* message)
{
    const cpplib::TCRefPtr<CloudDriveRequest> self(this);
    m_drive->m_pending.remove(self);
    deliverCompletion(success, status, message);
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
    return send<CloudDriveRequest>(makeFormRequest(m_drive->tokenUrl(), body), &CloudDriveRequest::onTokenRefreshed);
}

void CloudDriveRequest::onTokenRefreshed(HTTPClient::Args args)
{
    if (const std::optional<std::wstring> failure = m_drive->takeRefreshReply(args))
        return finish(false, 0, failure->c_str());
    if (!start())
        finish(false, 0, L"Error starting request");
}

} // namespace cpprestlib
