#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/OneDrive.h"

#include <initializer_list>

namespace cpprestlib {

// An operation of the OneDrive client, with the service's request helpers.
class OneDrive::AsyncRequest : public CloudDriveRequest {
public:
    AsyncRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion);

protected:
    // A Graph request at "/v1.0" + path, with the access token; empty when the Graph base does
    // not parse.
    cpplib::TCRefPtr<HTTPRequest> graphRequest(uint32_t method, const std::wstring& path,
                                               const std::wstring& query = std::wstring()) const;
    // A request to a URL the server handed over, sent exactly as received; empty when the text
    // is not an http or https URL with a host. The upload and download URLs carry their own
    // authorization; a next-page link gets the access token.
    static cpplib::TCRefPtr<HTTPRequest> serverUrlRequest(uint32_t method, const std::wstring& url);
    // "/me/drive" + the folder part: "/root", "/special/<name>" for the five special folders,
    // else "/items/<id>".
    static std::wstring drivePath(const std::wstring& folder);
    // The source file's size; negative when it cannot be opened.
    int64_t fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const;

    // From a createUploadSession reply (read by the common rule): the PUT of the whole source to
    // its "uploadUrl", the reply bound to the request's onMediaResponse. Finishes the request when
    // the reply names no URL or the PUT does not start.
    template <class Request>
    void sendToUploadSession(const HTTPClient::Args& args, const cpplib::TCRefPtr<cpplib::File>& source, int64_t size)
    {
        const cpplib::TCRefPtr<Value> json = readGraphReply(args, {200});
        if (!json)
            return;
        const std::wstring url = uploadUrlOf(*json);
        if (url.empty())
            return finish(false, 200, L"Error uploading file");
        if (!send<Request>(contentPut(serverUrlRequest(HTTPMethod::PUT, url), size), &Request::onMediaResponse,
                           Transfer::Upload, source))
            finish(false, 0, L"Error uploading file");
    }
    // The "uploadUrl" of a createUploadSession reply, or empty.
    static std::wstring uploadUrlOf(const Value& reply);
    // The PUT of the whole file to an upload URL as received: no Authorization (the URL grants
    // it), "Content-Length" and "Content-Range". Empty when the URL did not parse.
    static cpplib::TCRefPtr<HTTPRequest> contentPut(const cpplib::TCRefPtr<HTTPRequest>& request, int64_t size);

    // The reply of an exchange by the common rule: no reply or another status than those given
    // finishes with the transport error text, a record with "error" with the Graph error text;
    // both answer an empty reference. Otherwise the body (a null value when it is not JSON).
    cpplib::TCRefPtr<Value> readGraphReply(const HTTPClient::Args& args, std::initializer_list<uint32_t> successes);

    OneDrive* const m_client; // held by the base
};

} // namespace cpprestlib
