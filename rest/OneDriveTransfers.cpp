#include "rest/OneDriveFileRequests.h"

#include "rest/OAuthReplies.h"
#include "rest/OneDriveErrorText.h"

namespace cpprestlib {

namespace {

// The source file's size; negative when it cannot be opened.
int64_t fileSize(const CloudFileRequest& request)
{
    cpplib::PlatformFactory* platform = request.platform();
    const cpplib::TCRefPtr<cpplib::File>& file = request.order.source;
    const cpplib::TCRefPtr<cpplib::FileSystem> files = platform ? platform->getFileSystem() : nullptr;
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

// The PUT of the whole file to an upload URL as received: no Authorization (the URL grants it),
// "Content-Length" and "Content-Range". Empty when the URL did not parse.
cpplib::TCRefPtr<HTTPRequest> contentPut(const cpplib::TCRefPtr<HTTPRequest>& request, int64_t size)
{
    if (request) {
        request->setHeader(L"Content-Length", std::to_wstring(size).c_str());
        request->setHeader(L"Content-Range",
                           (L"bytes 0-" + std::to_wstring(size - 1) + L"/" + std::to_wstring(size)).c_str());
    }
    return request;
}

// The "uploadUrl" of a createUploadSession reply, or empty.
std::wstring uploadUrlOf(const Value& reply)
{
    const cpplib::TCRefPtr<Value> url = reply.getMember(L"uploadUrl");
    return url->isNull() ? std::wstring() : url->getString();
}

// From a createUploadSession reply: the PUT of the whole source to its "uploadUrl". Finishes the
// request when the reply names no URL or the PUT does not start.
void sendToUploadSession(CloudFileRequest& request, const HTTPClient::Args& args)
{
    const cpplib::TCRefPtr<Value> json = request.readReply(args, {200});
    if (!json)
        return;
    const std::wstring url = uploadUrlOf(*json);
    if (url.empty())
        return request.finish(false, 200, L"Error uploading file");
    if (!request.sendContent(contentPut(request.serverUrlRequest(HTTPMethod::PUT, url, false), request.contentSize)))
        request.finish(false, 0, L"Error uploading file");
}

// --- upload: createUploadSession in the folder, then the whole file in one PUT ---

bool startUpload(CloudFileRequest& request)
{
    CloudFileRequest::Order& order = request.order;
    wchar_t name[261] = {};
    if (order.name.empty() && order.source && order.source->getName(name, int(std::size(name))))
        order.name = name;
    request.contentSize = fileSize(request);
    if (request.contentSize <= 0) // unreadable, or empty: no range describes nothing, and a wallet is never empty
        return false;
    cpplib::TCRefPtr<HTTPRequest> first = request.apiRequest(
        HTTPMethod::POST, OneDriveRequest::drivePath(order.folder) + L":/" + order.name + L":/createUploadSession");
    if (first)
        first->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    return request.sendFirst(first);
}

void uploadSessionOpened(CloudFileRequest& request, HTTPClient::Args args)
{
    const uint32_t status = replyStatus(args);
    if (status != 200) {
        const std::wstring graphText = graphErrorText(*replyToJSON(args));
        const std::wstring transport = transportErrorText(args);
        return request.finish(false, status,
                              (graphText.empty() ? transport : graphText + L"[" + transport + L"]").c_str());
    }
    sendToUploadSession(request, args);
}

void uploadStored(CloudFileRequest& request, HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = request.readReply(args, {200, 201});
    if (!json)
        return;
    if (!json->getMember(L"id")->isNull())
        request.outcome.id = json->getMember(L"id")->getString();
    if (!json->getMember(L"cTag")->isNull())
        request.outcome.tag = json->getMember(L"cTag")->getString();
    request.finish(true, replyStatus(args), L"");
}

// --- update: new content for an item, guarded by "If-Match"; a 412 to the session is a conflict ---

bool startUpdate(CloudFileRequest& request)
{
    const CloudFileRequest::Order& order = request.order;
    request.contentSize = fileSize(request);
    if (request.contentSize <= 0)
        return false;
    cpplib::TCRefPtr<HTTPRequest> first =
        request.apiRequest(HTTPMethod::POST, L"/me/drive/items/" + order.fileId + L"/createUploadSession");
    if (first) {
        first->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
        if (!order.ifMatchTag.empty())
            first->setHeader(L"If-Match", order.ifMatchTag.c_str());
    }
    return request.sendFirst(first);
}

void updateSessionOpened(CloudFileRequest& request, HTTPClient::Args args)
{
    if (replyStatus(args) == 412) {
        request.outcome.conflict = true;
        return request.finish(true, 412, nullptr);
    }
    sendToUploadSession(request, args);
}

void updateStored(CloudFileRequest& request, HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = request.readReply(args, {200});
    if (!json)
        return;
    if (!json->getMember(L"cTag")->isNull())
        request.outcome.tag = json->getMember(L"cTag")->getString();
    request.finish(true, 200, L"");
}

// --- removal: DELETE the item ---

bool startDelete(CloudFileRequest& request)
{
    return request.sendFirst(request.apiRequest(HTTPMethod::DELETE, L"/me/drive/items/" + request.order.fileId));
}

void deleted(CloudFileRequest& request, HTTPClient::Args args)
{
    if (request.readReply(args, {200, 204}))
        request.finish(true, replyStatus(args), L"");
}

} // namespace

const CloudFileRequest::Service oneDriveFileSteps = {
    {&startUpload, &uploadSessionOpened, &uploadStored},
    {&startUpdate, &updateSessionOpened, &updateStored},
    {&startDelete, &deleted, nullptr},
};

} // namespace cpprestlib
