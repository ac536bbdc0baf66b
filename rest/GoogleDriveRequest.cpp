/*
 * Builds authorized requests for Drive operations and sorts their JSON replies. The two request
 * makers differ in where the URL comes from, the configured API base or a server's reply, and both
 * add the access token last, once the URL is known to be usable. `readJsonReply` ends the
 * operation itself on failure, so its callers must simply return when they get an empty reference.
 */
#include "rest/GoogleDriveRequest.h"

#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/GoogleDriveErrorText.h"
#include "rest/NullValue.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"

namespace cpprestlib {

// `client` is copied to the base, not moved: the base is initialized first, and a moved-from
// reference would leave `m_client` null.
GoogleDrive::AsyncRequest::AsyncRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion)
    : CloudDriveRequest(client, std::move(completion)), m_client(client.get())
{}

cpplib::TCRefPtr<HTTPRequest> GoogleDrive::AsyncRequest::apiRequest(uint32_t method, const std::wstring& path,
                                                                    const std::wstring& query) const
{
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_client->m_endpoints.api, path, query);
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, url);
    m_client->addAuthorization(*request);
    return request;
}

cpplib::TCRefPtr<HTTPRequest> GoogleDrive::AsyncRequest::serverUrlRequest(uint32_t method,
                                                                          const std::wstring& url) const
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parseVerbatim(url.c_str());
    // Text can parse and still name no host; it is turned down before a token is attached.
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, parsed);
    m_client->addAuthorization(*request);
    return request;
}

std::wstring GoogleDrive::AsyncRequest::filePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest)
{
    // Base "/files", id "f1" and rest "/copy" give "/files/f1/copy"; with an empty id and no rest
    // the base comes back alone.
    return base + (fileId.empty() ? std::wstring() : L"/" + fileId) + rest;
}

cpplib::TCRefPtr<Value> GoogleDrive::AsyncRequest::readJsonReply(const HTTPClient::Args& args, bool recordRequired)
{
    const uint32_t status = replyStatus(args);
    if (status != 200) {
        finish(false, status, transportErrorText(args).c_str());
        return nullptr;
    }
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (json->getType() != ValueType::Record) {
        // A null value, not an empty reference, tells the caller that the reply was accepted and
        // the request is still unfinished.
        if (!recordRequired)
            return NullValue::create();
        finish(false, 200, L"Invalid response");
        return nullptr;
    }
    // An error record can come with status 200, so the status check above is not enough.
    if (!json->getMember(L"error")->isNull()) {
        finish(false, 200, driveErrorText(*json).c_str());
        return nullptr;
    }
    return json;
}

} // namespace cpprestlib
