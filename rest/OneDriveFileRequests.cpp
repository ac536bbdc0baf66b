#include "rest/OneDriveFileRequests.h"

#include "rest/ArrayValue.h"
#include "rest/OAuthReplies.h"

namespace cpprestlib {

// --- me ---

OneDrive::getUserInfoRequest::getUserInfoRequest(cpplib::TCRefPtr<OneDrive> client,
                                                 cpplib::TCRefPtr<Completion> completion)
    : CloudUserInfoRequest(std::move(client), std::move(completion))
{}

bool OneDrive::getUserInfoRequest::start()
{
    return send<getUserInfoRequest>(graphRequest(HTTPMethod::GET, L"/me"), &getUserInfoRequest::onResponse);
}

void OneDrive::getUserInfoRequest::onResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200});
    if (!json)
        return;
    if (json->getType() != ValueType::Record) // success without a record would hide a broken reply
        return finish(false, 200, L"Invalid response");
    m_user = json;
    finish(true, 200, L"");
}

// --- children ---

OneDrive::getFileListRequest::getFileListRequest(cpplib::TCRefPtr<OneDrive> client,
                                                 cpplib::TCRefPtr<Completion> completion, const wchar_t* folder,
                                                 const std::list<std::wstring>& fields)
    : CloudFileListRequest(std::move(client), std::move(completion)), m_folder(folder ? folder : L""), m_fields(fields)
{}

bool OneDrive::getFileListRequest::start()
{
    if (!m_nextLink.empty()) {
        // The link carries its own skip token and selection.
        cpplib::TCRefPtr<HTTPRequest> next = serverUrlRequest(HTTPMethod::GET, m_nextLink);
        if (next)
            m_client->addAuthorization(*next);
        return send<getFileListRequest>(next, &getFileListRequest::onResponse);
    }
    std::wstring query;
    for (const std::wstring& field : m_fields)
        query += (query.empty() ? L"$select=" : L",") + field;
    return send<getFileListRequest>(graphRequest(HTTPMethod::GET, drivePath(m_folder) + L"/children", query),
                                    &getFileListRequest::onResponse);
}

void OneDrive::getFileListRequest::onResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200});
    if (!json)
        return;
    if (json->getType() != ValueType::Record)
        return finish(false, 200, L"Invalid response");
    const cpplib::TCRefPtr<Value> items = json->getMember(L"value");
    if (items->getType() != ValueType::Array) {
        // An answer without its list says nothing of the folder: never an empty one.
        m_items = nullptr;
        return finish(true, 200, L"");
    }
    if (!m_items)
        m_items = ArrayValue::create(nullptr, 0);
    for (size_t i = 0; i < items->getCount(); ++i)
        m_items->append(items->getAt(int(i)));
    const cpplib::TCRefPtr<Value> next = json->getMember(L"@odata.nextLink");
    if (next->isNull())
        return finish(true, 200, L"");
    m_nextLink = next->getString();
    if (!start())
        finish(false, 0, L"");
}

// --- delete ---

OneDrive::deleteFileRequest::deleteFileRequest(cpplib::TCRefPtr<OneDrive> client,
                                               cpplib::TCRefPtr<Completion> completion, const wchar_t* itemId)
    : CloudDeleteRequest(std::move(client), std::move(completion)), m_itemId(itemId ? itemId : L"")
{}

bool OneDrive::deleteFileRequest::start()
{
    return send<deleteFileRequest>(graphRequest(HTTPMethod::DELETE, L"/me/drive/items/" + m_itemId),
                                   &deleteFileRequest::onResponse);
}

void OneDrive::deleteFileRequest::onResponse(HTTPClient::Args args)
{
    if (readGraphReply(args, {200, 204}))
        finish(true, replyStatus(args), L"");
}

} // namespace cpprestlib
