#include "rest/GoogleDriveFileRequests.h"

#include "rest/ArrayValue.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/GoogleDriveErrorText.h"
#include "rest/OAuthReplies.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

namespace cpprestlib {

// --- upload ---

bool GoogleDriveUploadRequest::start()
{
    std::wstring title = m_name;
    wchar_t name[261] = {};
    if (title.empty() && m_source && m_source->getName(name, int(std::size(name))))
        title = name;
    const cpplib::TCRefPtr<Value> body = RecordValue::create(nullptr, nullptr, 0);
    body->setMember(L"title", StringValue::create(title));
    if (!m_folder.empty()) {
        const cpplib::TCRefPtr<Value> parent = RecordValue::create(nullptr, nullptr, 0);
        parent->setMember(L"kind", StringValue::create(L"drive#parentReference"));
        parent->setMember(L"id", StringValue::create(m_folder));
        const cpplib::TCRefPtr<Value> parents = ArrayValue::create(&parent, 1);
        body->setMember(L"parents", parents);
    }
    if (!m_mimeType.empty())
        body->setMember(L"mimeType", StringValue::create(m_mimeType));
    cpplib::TCRefPtr<HTTPRequest> request =
        apiRequest(HTTPMethod::POST, L"/upload/drive/v2/files", L"uploadType=resumable");
    if (request && !m_mimeType.empty())
        request->setHeader(L"X-Upload-Content-Type", m_mimeType.c_str());
    if (request)
        setJsonBody(*request, *body);
    return send<GoogleDriveUploadRequest>(request, &GoogleDriveUploadRequest::onResponse);
}

void GoogleDriveUploadRequest::onResponse(HTTPClient::Args args)
{
    if (replyStatus(args) != 200)
        return finish(false, replyStatus(args), transportErrorText(args).c_str());
    const cpplib::TCRefPtr<HTTPRequest> content =
        serverUrlRequest(HTTPMethod::PUT, args->getResponse()->getHeader(L"Location"), true);
    if (!send<GoogleDriveUploadRequest>(content, &GoogleDriveUploadRequest::onMediaResponse, Transfer::Upload,
                                        m_source))
        finish(false, 0, L"Error uploading file");
}

void GoogleDriveUploadRequest::onMediaResponse(HTTPClient::Args args)
{
    if (const cpplib::TCRefPtr<Value> json = readReply(args, {200}, false)) {
        m_id = json->getMember(L"id")->getString();
        m_tag = json->getMember(L"etag")->getString();
        finish(true, 200, L"");
    }
}

// --- update ---

bool GoogleDriveUpdateRequest::start()
{
    cpplib::TCRefPtr<HTTPRequest> request =
        apiRequest(HTTPMethod::PUT, driveFilePath(L"/upload/drive/v2/files", m_fileId), L"uploadType=resumable");
    if (!request)
        return false;
    if (!m_mimeType.empty())
        request->setHeader(L"X-Upload-Content-Type", m_mimeType.c_str());
    request->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    if (!m_ifMatchTag.empty())
        request->setHeader(L"If-Match", m_ifMatchTag.c_str());
    if (!m_mimeType.empty()) {
        const cpplib::TCRefPtr<Value> body = RecordValue::create(nullptr, nullptr, 0);
        body->setMember(L"mimeType", StringValue::create(m_mimeType));
        setJsonBody(*request, *body);
    }
    return send<GoogleDriveUpdateRequest>(request, &GoogleDriveUpdateRequest::onResponse);
}

void GoogleDriveUpdateRequest::onResponse(HTTPClient::Args args)
{
    if (replyStatus(args) != 200) // a 412 here too: the first step failed
        return finish(false, replyStatus(args), transportErrorText(args).c_str());
    const cpplib::TCRefPtr<HTTPRequest> content =
        serverUrlRequest(HTTPMethod::PUT, args->getResponse()->getHeader(L"Location"), true);
    if (content && !m_ifMatchTag.empty())
        content->setHeader(L"If-Match", m_ifMatchTag.c_str());
    if (!send<GoogleDriveUpdateRequest>(content, &GoogleDriveUpdateRequest::onMediaResponse, Transfer::Upload,
                                        m_source))
        finish(false, 0, L"Error starting media upload");
}

void GoogleDriveUpdateRequest::onMediaResponse(HTTPClient::Args args)
{
    if (replyStatus(args) == 412) {
        m_conflict = true;
        return finish(true, 412, nullptr);
    }
    if (const cpplib::TCRefPtr<Value> json = readReply(args, {200}, false)) {
        m_tag = json->getMember(L"etag")->getString();
        finish(true, 200, L"");
    }
}

} // namespace cpprestlib
