#include "rest/OneDriveFileRequests.h"

#include "rest/OAuthReplies.h"
#include "rest/OneDriveErrorText.h"

namespace cpprestlib {

cpplib::TCRefPtr<HTTPRequest> OneDriveRequest::contentPut(const cpplib::TCRefPtr<HTTPRequest>& request, int64_t size)
{
    if (request) {
        request->setHeader(L"Content-Length", std::to_wstring(size).c_str());
        request->setHeader(L"Content-Range",
                           (L"bytes 0-" + std::to_wstring(size - 1) + L"/" + std::to_wstring(size)).c_str());
    }
    return request;
}

std::wstring OneDriveRequest::uploadUrlOf(const Value& reply)
{
    const cpplib::TCRefPtr<Value> url = reply.getMember(L"uploadUrl");
    return url->isNull() ? std::wstring() : url->getString();
}

// --- upload ---

bool OneDriveUploadRequest::start()
{
    wchar_t name[261] = {};
    if (m_name.empty() && m_source && m_source->getName(name, int(std::size(name))))
        m_name = name;
    m_fileSize = fileSize(m_source);
    if (m_fileSize <= 0) // unreadable, or empty: no range describes nothing, and a wallet is never empty
        return false;
    cpplib::TCRefPtr<HTTPRequest> request =
        apiRequest(HTTPMethod::POST, drivePath(m_folder) + L":/" + m_name + L":/createUploadSession");
    if (request)
        request->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    return send<OneDriveUploadRequest>(request, &OneDriveUploadRequest::onResponse);
}

void OneDriveUploadRequest::onResponse(HTTPClient::Args args)
{
    const uint32_t status = replyStatus(args);
    if (status != 200) {
        const std::wstring graphText = graphErrorText(*replyToJSON(args));
        const std::wstring transport = transportErrorText(args);
        return finish(false, status, (graphText.empty() ? transport : graphText + L"[" + transport + L"]").c_str());
    }
    sendToUploadSession<OneDriveUploadRequest>(args, m_source, m_fileSize);
}

void OneDriveUploadRequest::onMediaResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readReply(args, {200, 201});
    if (!json)
        return;
    if (!json->getMember(L"id")->isNull())
        m_id = json->getMember(L"id")->getString();
    if (!json->getMember(L"cTag")->isNull())
        m_tag = json->getMember(L"cTag")->getString();
    finish(true, replyStatus(args), L"");
}

// --- update ---

bool OneDriveUpdateRequest::start()
{
    m_fileSize = fileSize(m_source);
    if (m_fileSize <= 0)
        return false;
    cpplib::TCRefPtr<HTTPRequest> request =
        apiRequest(HTTPMethod::POST, L"/me/drive/items/" + m_fileId + L"/createUploadSession");
    if (request) {
        request->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
        if (!m_ifMatchTag.empty())
            request->setHeader(L"If-Match", m_ifMatchTag.c_str());
    }
    return send<OneDriveUpdateRequest>(request, &OneDriveUpdateRequest::onResponse);
}

void OneDriveUpdateRequest::onResponse(HTTPClient::Args args)
{
    if (replyStatus(args) == 412) {
        m_conflict = true;
        return finish(true, 412, nullptr);
    }
    sendToUploadSession<OneDriveUpdateRequest>(args, m_source, m_fileSize);
}

void OneDriveUpdateRequest::onMediaResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readReply(args, {200});
    if (!json)
        return;
    if (!json->getMember(L"cTag")->isNull())
        m_tag = json->getMember(L"cTag")->getString();
    finish(true, 200, L"");
}

} // namespace cpprestlib
