#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/OneDrive.h"

namespace cpprestlib {

// An operation of the OneDrive client, with the helpers of Graph's paths and upload sessions.
class OneDriveRequest : public CloudDriveRequest {
public:
    using CloudDriveRequest::CloudDriveRequest;

protected:
    // "/me/drive" + the folder part: "/root", "/special/<name>" for the five special folders,
    // else "/items/<id>".
    static std::wstring drivePath(const std::wstring& folder);
    // The source file's size; negative when it cannot be opened.
    int64_t fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const;

    // From a createUploadSession reply: the PUT of the whole source to its "uploadUrl", the reply
    // bound to the request's onMediaResponse. Finishes the request when the reply names no URL or
    // the PUT does not start.
    template <class Request>
    void sendToUploadSession(const HTTPClient::Args& args, const cpplib::TCRefPtr<cpplib::File>& source, int64_t size)
    {
        const cpplib::TCRefPtr<Value> json = readReply(args, {200});
        if (!json)
            return;
        const std::wstring url = uploadUrlOf(*json);
        if (url.empty())
            return finish(false, 200, L"Error uploading file");
        if (!send<Request>(contentPut(serverUrlRequest(HTTPMethod::PUT, url, false), size), &Request::onMediaResponse,
                           Transfer::Upload, source))
            finish(false, 0, L"Error uploading file");
    }
    // The "uploadUrl" of a createUploadSession reply, or empty.
    static std::wstring uploadUrlOf(const Value& reply);
    // The PUT of the whole file to an upload URL as received: no Authorization (the URL grants
    // it), "Content-Length" and "Content-Range". Empty when the URL did not parse.
    static cpplib::TCRefPtr<HTTPRequest> contentPut(const cpplib::TCRefPtr<HTTPRequest>& request, int64_t size);

    int64_t m_fileSize = 0; // an upload's source, read when it starts
};

} // namespace cpprestlib
