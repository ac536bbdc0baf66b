#include "rest/OneDriveFileRequests.h"

#include "rest/OAuthReplies.h"
#include "rest/OneDriveErrorText.h"

namespace cpprestlib {

cpplib::TCRefPtr<HTTPRequest> OneDrive::AsyncRequest::contentPut(const cpplib::TCRefPtr<HTTPRequest>& request,
                                                                 int64_t size)
{
    if (request) {
        request->setHeader(L"Content-Length", std::to_wstring(size).c_str());
        request->setHeader(L"Content-Range",
                           (L"bytes 0-" + std::to_wstring(size - 1) + L"/" + std::to_wstring(size)).c_str());
    }
    return request;
}

std::wstring OneDrive::AsyncRequest::uploadUrlOf(const Value& reply)
{
    const cpplib::TCRefPtr<Value> url = reply.getMember(L"uploadUrl");
    return url->isNull() ? std::wstring() : url->getString();
}

// --- upload ---

OneDrive::uploadFileRequest::uploadFileRequest(cpplib::TCRefPtr<OneDrive> client,
                                               cpplib::TCRefPtr<Completion> completion,
                                               cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder,
                                               const wchar_t* name)
    : CloudUploadRequest(std::move(client), std::move(completion)), m_source(std::move(source)),
      m_folder(folder ? folder : L""), m_name(name ? name : L"")
{}

bool OneDrive::uploadFileRequest::start()
{
    wchar_t name[261] = {};
    if (m_name.empty() && m_source && m_source->getName(name, int(std::size(name))))
        m_name = name;
    m_fileSize = fileSize(m_source);
    if (m_fileSize <= 0) // unreadable, or empty: no range describes nothing, and a wallet is never empty
        return false;
    cpplib::TCRefPtr<HTTPRequest> request =
        graphRequest(HTTPMethod::POST, drivePath(m_folder) + L":/" + m_name + L":/createUploadSession");
    if (request)
        request->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    return send<uploadFileRequest>(request, &uploadFileRequest::onResponse);
}

void OneDrive::uploadFileRequest::onResponse(HTTPClient::Args args)
{
    const uint32_t status = replyStatus(args);
    if (status != 200) {
        const std::wstring graphText = graphErrorText(*replyToJSON(args));
        const std::wstring transport = transportErrorText(args);
        return finish(false, status, (graphText.empty() ? transport : graphText + L"[" + transport + L"]").c_str());
    }
    sendToUploadSession<uploadFileRequest>(args, m_source, m_fileSize);
}

void OneDrive::uploadFileRequest::onMediaResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200, 201});
    if (!json)
        return;
    if (!json->getMember(L"id")->isNull())
        m_id = json->getMember(L"id")->getString();
    if (!json->getMember(L"cTag")->isNull())
        m_tag = json->getMember(L"cTag")->getString();
    finish(true, replyStatus(args), L"");
}

// --- update ---

OneDrive::updateFileRequest::updateFileRequest(cpplib::TCRefPtr<OneDrive> client,
                                               cpplib::TCRefPtr<Completion> completion,
                                               cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId,
                                               const wchar_t* ifMatchTag)
    : CloudUpdateRequest(std::move(client), std::move(completion)), m_source(std::move(source)),
      m_itemId(itemId ? itemId : L""), m_ifMatchTag(ifMatchTag ? ifMatchTag : L"")
{}

bool OneDrive::updateFileRequest::start()
{
    m_fileSize = fileSize(m_source);
    if (m_fileSize <= 0)
        return false;
    cpplib::TCRefPtr<HTTPRequest> request =
        graphRequest(HTTPMethod::POST, L"/me/drive/items/" + m_itemId + L"/createUploadSession");
    if (request) {
        request->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
        if (!m_ifMatchTag.empty())
            request->setHeader(L"If-Match", m_ifMatchTag.c_str());
    }
    return send<updateFileRequest>(request, &updateFileRequest::onResponse);
}

void OneDrive::updateFileRequest::onResponse(HTTPClient::Args args)
{
    if (replyStatus(args) == 412) {
        m_conflict = true;
        return finish(true, 412, nullptr);
    }
    sendToUploadSession<updateFileRequest>(args, m_source, m_fileSize);
}

void OneDrive::updateFileRequest::onMediaResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200});
    if (!json)
        return;
    if (!json->getMember(L"cTag")->isNull())
        m_tag = json->getMember(L"cTag")->getString();
    finish(true, 200, L"");
}

// --- download ---

OneDrive::downloadFileRequest::downloadFileRequest(cpplib::TCRefPtr<OneDrive> client,
                                                   cpplib::TCRefPtr<Completion> completion, const wchar_t* itemId,
                                                   const wchar_t* knownTag, cpplib::TCRefPtr<cpplib::File> destination)
    : CloudDownloadRequest(std::move(client), std::move(completion)), m_itemId(itemId ? itemId : L""),
      m_knownTag(knownTag ? knownTag : L""), m_destination(std::move(destination))
{}

bool OneDrive::downloadFileRequest::start()
{
    cpplib::TCRefPtr<HTTPRequest> request = graphRequest(HTTPMethod::GET, L"/me/drive/items/" + m_itemId);
    if (request && !m_knownTag.empty())
        request->setHeader(L"If-None-Match", m_knownTag.c_str());
    return send<downloadFileRequest>(request, &downloadFileRequest::onResponse);
}

void OneDrive::downloadFileRequest::onResponse(HTTPClient::Args args)
{
    if (replyStatus(args) == 304) {
        m_notModified = true;
        return finish(true, 304, nullptr);
    }
    const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200});
    if (!json)
        return;
    if (!json->getMember(L"cTag")->isNull())
        m_tag = json->getMember(L"cTag")->getString();
    const cpplib::TCRefPtr<Value> link = json->getMember(L"@microsoft.graph.downloadUrl");
    const std::wstring url = link->isNull() ? std::wstring() : link->getString();
    if (url.empty())
        return finish(false, 0, L"Error downloading file");
    if (!send<downloadFileRequest>(serverUrlRequest(HTTPMethod::GET, url), &downloadFileRequest::onMediaResponse,
                                   Transfer::Download, m_destination))
        finish(false, 0, L"Error starting media download");
}

void OneDrive::downloadFileRequest::onMediaResponse(HTTPClient::Args args)
{
    if (replyStatus(args) == 200)
        finish(true, 200, L"");
    else
        finish(false, replyStatus(args), transportErrorText(args).c_str());
}

} // namespace cpprestlib
