#include "rest/OneDriveRequest.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"
#include "rest/OneDriveErrorText.h"

#include <algorithm>

namespace cpprestlib {

OneDrive::AsyncRequest::AsyncRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion)
    : CloudDriveRequest(client, std::move(completion)), m_client(client.get())
{}

cpplib::TCRefPtr<HTTPRequest> OneDrive::AsyncRequest::graphRequest(uint32_t method, const std::wstring& path,
                                                                   const std::wstring& query) const
{
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_client->m_endpoints.graph, L"/v1.0" + path, query);
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(method, url);
    m_client->addAuthorization(*request);
    return request;
}

cpplib::TCRefPtr<HTTPRequest> OneDrive::AsyncRequest::serverUrlRequest(uint32_t method, const std::wstring& url)
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parseVerbatim(url.c_str());
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    return new HTTPRequest(method, parsed);
}

std::wstring OneDrive::AsyncRequest::drivePath(const std::wstring& folder)
{
    static const wchar_t* const special[] = {L"approot", L"cameraroll", L"documents", L"music", L"photos"};
    if (folder.empty())
        return L"/me/drive/root";
    if (std::find(std::begin(special), std::end(special), folder) != std::end(special))
        return L"/me/drive/special/" + folder;
    return L"/me/drive/items/" + folder;
}

int64_t OneDrive::AsyncRequest::fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const
{
    const cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform ? m_platform->getFileSystem() : nullptr;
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

cpplib::TCRefPtr<Value> OneDrive::AsyncRequest::readGraphReply(const HTTPClient::Args& args,
                                                               std::initializer_list<uint32_t> successes)
{
    const uint32_t status = replyStatus(args);
    if (std::find(successes.begin(), successes.end(), status) == successes.end()) {
        finish(false, status, transportErrorText(args).c_str());
        return nullptr;
    }
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    if (!json->getMember(L"error")->isNull()) {
        finish(false, status, graphErrorText(*json).c_str());
        return nullptr;
    }
    return json;
}

} // namespace cpprestlib
