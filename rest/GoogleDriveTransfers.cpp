/*
 * Supplies the Drive steps that a `CloudFileRequest` runs for upload, update and removal, as plain
 * functions gathered in one table. Upload and update take two exchanges: the first describes the
 * file and its reply names a session URL in "Location", and the second puts the content there.
 * Removal is done after one exchange. The functions keep no state of their own; they read
 * `request.order` and leave their results in `request.outcome` before calling `finish`.
 */
#include "rest/GoogleDriveFileRequests.h"

#include "rest/ArrayValue.h"
#include "rest/OAuthReplies.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

namespace cpprestlib {

namespace {

// --- upload: a resumable upload of the file record, then the content to the "Location" ---

bool startUpload(CloudFileRequest& request)
{
    const CloudFileRequest::Order& order = request.order;
    std::wstring title = order.name;
    wchar_t name[261] = {};
    // The source's own name is used only when the order gives none; if it cannot be read either,
    // the title stays empty.
    if (title.empty() && order.source && order.source->getName(name, int(std::size(name))))
        title = name;
    const cpplib::TCRefPtr<Value> body = RecordValue::create(nullptr, nullptr, 0);
    body->setMember(L"title", StringValue::create(title));
    if (!order.folder.empty()) {
        const cpplib::TCRefPtr<Value> parent = RecordValue::create(nullptr, nullptr, 0);
        parent->setMember(L"kind", StringValue::create(L"drive#parentReference"));
        parent->setMember(L"id", StringValue::create(order.folder));
        // Drive version 2 takes parents as an array of reference records, so even a single folder
        // is wrapped; without a folder the field is left out.
        const cpplib::TCRefPtr<Value> parents = ArrayValue::create(&parent, 1);
        body->setMember(L"parents", parents);
    }
    if (!order.mimeType.empty())
        body->setMember(L"mimeType", StringValue::create(order.mimeType));
    cpplib::TCRefPtr<HTTPRequest> first =
        request.apiRequest(HTTPMethod::POST, L"/upload/drive/v2/files", L"uploadType=resumable");
    // This exchange's own content type describes the JSON record, so the type of the content to
    // come needs a separate header.
    if (first && !order.mimeType.empty())
        first->setHeader(L"X-Upload-Content-Type", order.mimeType.c_str());
    if (first)
        setJsonBody(*first, *body);
    // An empty `first` skips the header and the body but still goes to `sendFirst`, whose result
    // is the answer.
    return request.sendFirst(first);
}

void uploadSessionOpened(CloudFileRequest& request, HTTPClient::Args args)
{
    if (replyStatus(args) != 200)
        return request.finish(false, replyStatus(args), transportErrorText(args).c_str());
    // The session URL exists only in this reply's header, so the content request cannot be
    // prepared any earlier.
    const cpplib::TCRefPtr<HTTPRequest> content =
        request.serverUrlRequest(HTTPMethod::PUT, args->getResponse()->getHeader(L"Location"), true);
    // Reported with status 0, since no reply to the content exists at this point.
    if (!request.sendContent(content))
        request.finish(false, 0, L"Error uploading file");
}

void uploadStored(CloudFileRequest& request, HTTPClient::Args args)
{
    if (const cpplib::TCRefPtr<Value> json = request.readReply(args, {200}, false)) {
        // The new file's id and tag are stored before `finish`, so the outcome is complete when
        // the request ends.
        request.outcome.id = json->getMember(L"id")->getString();
        request.outcome.tag = json->getMember(L"etag")->getString();
        request.finish(true, 200, L"");
    }
}

// --- update: new content for a file, guarded by "If-Match"; a 412 to the content is a conflict ---

bool startUpdate(CloudFileRequest& request)
{
    const CloudFileRequest::Order& order = request.order;
    cpplib::TCRefPtr<HTTPRequest> first = request.apiRequest(
        HTTPMethod::PUT, driveFilePath(L"/upload/drive/v2/files", order.fileId), L"uploadType=resumable");
    if (!first)
        return false;
    if (!order.mimeType.empty())
        first->setHeader(L"X-Upload-Content-Type", order.mimeType.c_str());
    // Set even when no MIME type is given and the request therefore carries no JSON body.
    first->setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    // Makes the service refuse the session when the file's tag is no longer the expected one;
    // without a tag the update is unconditional.
    if (!order.ifMatchTag.empty())
        first->setHeader(L"If-Match", order.ifMatchTag.c_str());
    if (!order.mimeType.empty()) {
        const cpplib::TCRefPtr<Value> body = RecordValue::create(nullptr, nullptr, 0);
        body->setMember(L"mimeType", StringValue::create(order.mimeType));
        setJsonBody(*first, *body);
    }
    return request.sendFirst(first);
}

void updateSessionOpened(CloudFileRequest& request, HTTPClient::Args args)
{
    if (replyStatus(args) != 200) // a 412 here too: the first step failed
        return request.finish(false, replyStatus(args), transportErrorText(args).c_str());
    const cpplib::TCRefPtr<HTTPRequest> content =
        request.serverUrlRequest(HTTPMethod::PUT, args->getResponse()->getHeader(L"Location"), true);
    // The tag is sent again with the content, because the file may change after the session was
    // opened. With tag "A" in the order and "B" on the server by now, the content is answered with
    // 412 instead of overwriting "B".
    if (content && !request.order.ifMatchTag.empty())
        content->setHeader(L"If-Match", request.order.ifMatchTag.c_str());
    if (!request.sendContent(content))
        request.finish(false, 0, L"Error starting media upload");
}

void updateStored(CloudFileRequest& request, HTTPClient::Args args)
{
    // A conflict finishes as a success with status 412, so a caller must look at
    // `outcome.conflict` before taking the update as stored. It is tested before `readReply`,
    // which is told to accept only 200.
    if (replyStatus(args) == 412) {
        request.outcome.conflict = true;
        return request.finish(true, 412, nullptr);
    }
    if (const cpplib::TCRefPtr<Value> json = request.readReply(args, {200}, false)) {
        // Only the tag is taken: the caller already named the file by its id, while new content
        // brings a new tag for the next "If-Match".
        request.outcome.tag = json->getMember(L"etag")->getString();
        request.finish(true, 200, L"");
    }
}

// --- removal: POST ".../files/<id>/trash" ---

bool startTrash(CloudFileRequest& request)
{
    // For the id "f1" the path is "/drive/v2/files/f1/trash". The file goes to the trash and is
    // not deleted outright.
    return request.sendFirst(
        request.apiRequest(HTTPMethod::POST, driveFilePath(L"/drive/v2/files", request.order.fileId, L"/trash")));
}

void trashed(CloudFileRequest& request, HTTPClient::Args args)
{
    // The status alone decides; the body of the reply is not read.
    if (replyStatus(args) == 200)
        request.finish(true, 200, L"");
    else
        request.finish(false, replyStatus(args), transportErrorText(args).c_str());
}

} // namespace

// Each row holds the starting step, the handler of the first reply and the handler of the
// content's reply. Removal has no third step, because `trashed` finishes the request on either
// branch and sends no content.
const CloudFileRequest::Service googleDriveFileSteps = {
    {&startUpload, &uploadSessionOpened, &uploadStored},
    {&startUpdate, &updateSessionOpened, &updateStored},
    {&startTrash, &trashed, nullptr},
};

} // namespace cpprestlib
