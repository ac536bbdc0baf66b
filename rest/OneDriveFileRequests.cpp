/*
 * Lists a folder's children page by page. start sends the first request, or the next page's once a
 * link is known; onResponse appends the page to m_value and calls start again until a reply has no
 * link. The caller hears once, at the end, with the items in the order received.
 */
#include "rest/OneDriveFileRequests.h"

#include "rest/ArrayValue.h"
#include "rest/OAuthReplies.h"

namespace cpprestlib {

// --- children ---

OneDriveListRequest::OneDriveListRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                                         const wchar_t* folder, const std::list<std::wstring>& fields)
    : CloudValueRequest(std::move(client), std::move(completion)), m_folder(folder ? folder : L""), m_fields(fields)
{}

bool OneDriveListRequest::start()
{
    if (!m_nextLink.empty()) {
        // The link carries its own skip token and selection.
        return send<OneDriveListRequest>(serverUrlRequest(HTTPMethod::GET, m_nextLink, true),
                                         &OneDriveListRequest::onResponse);
    }
    std::wstring query;
    // Fields "id" and "name" give "$select=id,name"; with no fields the query stays empty and the
    // server chooses.
    for (const std::wstring& field : m_fields)
        query += (query.empty() ? L"$select=" : L",") + field;
    return send<OneDriveListRequest>(apiRequest(HTTPMethod::GET, drivePath(m_folder) + L"/children", query),
                                     &OneDriveListRequest::onResponse);
}

void OneDriveListRequest::onResponse(HTTPClient::Args args)
{
    const cpplib::TCRefPtr<Value> json = readReply(args, {200}, true);
    if (!json)
        return;
    const cpplib::TCRefPtr<Value> items = json->getMember(L"value");
    if (items->getType() != ValueType::Array) {
        // An answer without its list says nothing of the folder: never an empty one.
        m_value = nullptr;
        return finish(true, 200, L"");
    }
    // Created before the loop, so an empty folder ends with an empty array, which differs from the
    // null of a reply without its list. Later pages find the array and add to it.
    if (!m_value)
        m_value = ArrayValue::create(nullptr, 0);
    for (size_t i = 0; i < items->getCount(); ++i)
        m_value->append(items->getAt(int(i)));
    const cpplib::TCRefPtr<Value> next = json->getMember(L"@odata.nextLink");
    if (next->isNull())
        return finish(true, 200, L"");
    // Must be set before start, which uses it to tell a further page from the first.
    m_nextLink = next->getString();
    if (!start())
        finish(false, 0, L"");
}

} // namespace cpprestlib
