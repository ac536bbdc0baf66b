/*
 * Implements file listing and folder creation on the Drive files path, together with the helper
 * that builds such paths. Both requests build their HTTP request in start() and check the reply
 * with readReply in onResponse. The listing goes round this loop once per page, adding to m_value
 * and keeping the next token in m_pageToken, until a reply has no token. The folder request makes
 * a single exchange and keeps the returned record for its completion arguments.
 */
#include "rest/GoogleDriveFileRequests.h"

#include "rest/ArrayValue.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/NullValue.h"
#include "rest/OAuthReplies.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

namespace cpprestlib {

namespace {

cpplib::TCRefPtr<Value> newRecord() { return RecordValue::create(nullptr, nullptr, 0); }
cpplib::TCRefPtr<Value> newArray() { return ArrayValue::create(nullptr, 0); }

} // namespace

// With base /drive/v2/files and id abc the result is /drive/v2/files/abc followed by rest. An
// empty id drops its slash too, so the base is followed directly by rest. Neither base nor rest
// may be null.
std::wstring driveFilePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest)
{
    return base + (fileId.empty() ? std::wstring() : L"/" + fileId) + rest;
}

// --- listing ---

GoogleDriveListRequest::GoogleDriveListRequest(cpplib::TCRefPtr<GoogleDrive> client,
                                               cpplib::TCRefPtr<Completion> completion, const wchar_t* parentId,
                                               const wchar_t* mimeType)
    : CloudValueRequest(std::move(client), std::move(completion)), m_parentId(parentId ? parentId : L""),
      m_mimeType(mimeType ? mimeType : L"")
{}

bool GoogleDriveListRequest::start()
{
    // Trashed files are always filtered out; a type or parent condition is added when one was
    // given. With neither, the query is q=trashed=false.
    std::wstring q = L"trashed=false";
    if (!m_mimeType.empty())
        q += L" and mimeType='" + m_mimeType + L"'";
    if (!m_parentId.empty())
        q += L" and '" + m_parentId + L"'+in+parents";
    cpplib::TCRefPtr<HTTPRequest> request = apiRequest(HTTPMethod::GET, L"/drive/v2/files", L"q=" + q);
    // m_pageToken is empty on the first call and set by onResponse before it calls start() again,
    // so later pages repeat the same filter with their own token.
    if (request && !m_pageToken.empty())
        request->getUrl()->appendQuery(L"pageToken=" + m_pageToken);
    return send<GoogleDriveListRequest>(request, &GoogleDriveListRequest::onResponse);
}

void GoogleDriveListRequest::onResponse(HTTPClient::Args args)
{
    // A later page that fails ends the whole listing as a failure, though m_value still holds the
    // pages read before it.
    const cpplib::TCRefPtr<Value> record = readReply(args, {200}, true);
    if (!record)
        return;
    const cpplib::TCRefPtr<Value> items = record->getMember(L"items");
    if (items->getType() != ValueType::Array) {
        // An answer without its list says nothing of the folder: never an empty one.
        m_value = nullptr;
        return finish(true, 200, L"");
    }
    // The array is created on the first page and kept for the next ones: pages of 100 and 30 items
    // end as one array of 130. A listing without matches gives an empty array, not a null value.
    if (!m_value)
        m_value = newArray();
    for (size_t i = 0; i < items->getCount(); ++i)
        m_value->append(items->getAt(int(i)));
    const cpplib::TCRefPtr<Value> next = record->getMember(L"nextPageToken");
    if (next->isNull())
        return finish(true, 200, L"");
    m_pageToken = next->getString();
    // The first start() reports a failure by its return value, but this call runs inside a reply
    // handler, so the completion has to carry it. The empty text is replaced by the default
    // failure text.
    if (!start())
        finish(false, 0, L"");
}

// --- folder ---

GoogleDriveFolderRequest::GoogleDriveFolderRequest(cpplib::TCRefPtr<GoogleDrive> client,
                                                   cpplib::TCRefPtr<Completion> completion, const wchar_t* title,
                                                   const wchar_t* parentId,
                                                   const std::map<std::wstring, std::wstring>& properties)
    : CloudDriveRequest(std::move(client), std::move(completion)), m_title(title ? title : L""),
      m_parentId(parentId ? parentId : L""), m_properties(properties)
{}

bool GoogleDriveFolderRequest::start()
{
    const cpplib::TCRefPtr<Value> body = newRecord();
    if (!m_title.empty())
        body->setMember(L"title", StringValue::create(m_title));
    if (!m_parentId.empty()) {
        const cpplib::TCRefPtr<Value> parents = newArray();
        parents->append(StringValue::create(m_parentId));
        body->setMember(L"parents", parents);
    }
    if (!m_properties.empty()) {
        // Each map entry becomes a record of its own in the array: color mapped to red gives kind
        // drive#property, key color, value red.
        const cpplib::TCRefPtr<Value> properties = newArray();
        for (const auto& [key, value] : m_properties) {
            const cpplib::TCRefPtr<Value> property = newRecord();
            property->setMember(L"kind", StringValue::create(L"drive#property"));
            property->setMember(L"key", StringValue::create(key));
            property->setMember(L"value", StringValue::create(value));
            properties->append(property);
        }
        body->setMember(L"properties", properties);
    }
    // Drive keeps folders as files of this type; without it the call would create an ordinary
    // file.
    body->setMember(L"mimeType", StringValue::create(L"application/vnd.google-apps.folder"));
    cpplib::TCRefPtr<HTTPRequest> request = apiRequest(HTTPMethod::POST, L"/drive/v2/files");
    if (request)
        setJsonBody(*request, *body);
    return send<GoogleDriveFolderRequest>(request, &GoogleDriveFolderRequest::onResponse);
}

void GoogleDriveFolderRequest::onResponse(HTTPClient::Args args)
{
    if (const cpplib::TCRefPtr<Value> record = readReply(args, {200}, true)) {
        // Both members must be set before finish, which reads them at once through
        // deliverCompletion.
        m_folder = record;
        m_folderId = record->getMember(L"id")->getString();
        finish(true, 200, L"");
    }
}

void GoogleDriveFolderRequest::deliverCompletion(bool success, uint32_t status, const wchar_t* message)
{
    invokeCompletion(new GoogleDrive::CreateFolderCompletionArgs(
        success, status, withDefaultText(success, message, L"Error creating folder"), m_folderId.c_str(), m_folder));
}

} // namespace cpprestlib
