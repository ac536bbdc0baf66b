#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/GoogleDrive.h"

namespace cpprestlib {

// An operation of the Google Drive client, with the service's request helpers.
class GoogleDrive::AsyncRequest : public CloudDriveRequest {
public:
    AsyncRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion);

protected:
    // A request to the Drive API at the path, with the access token; empty when the API's base
    // does not parse.
    cpplib::TCRefPtr<HTTPRequest> apiRequest(uint32_t method, const std::wstring& path,
                                             const std::wstring& query = std::wstring()) const;
    // A request to a URL a server handed over, sent exactly as received, with the access token;
    // empty when the text is not a URL.
    cpplib::TCRefPtr<HTTPRequest> serverUrlRequest(uint32_t method, const std::wstring& url) const;
    // The base path, then "/" and the id when there is an id, then the rest.
    static std::wstring filePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest = L"");

    // The reply of a JSON step: another status than 200, or no reply, finishes with the
    // transport error text, and a Drive error record with its text; both answer an empty
    // reference. Otherwise the body: a record, or, unless a record is required (then the request
    // finishes with "Invalid response"), a null value when the body is not one.
    cpplib::TCRefPtr<Value> readJsonReply(const HTTPClient::Args& args, bool recordRequired);

    GoogleDrive* const m_client; // held by the base
};

} // namespace cpprestlib
