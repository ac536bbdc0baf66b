#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/CloudDriveResults.h"

#include <optional>
#include <string>

namespace cpprestlib {

// The operations both services' APIs answer alike, over what the client names of its API.

// GET the signed-in account's record.
class CloudDriveUserInfoRequest : public CloudUserInfoRequest<CloudDriveRequest> {
public:
    using CloudValueRequest::CloudValueRequest;
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
};

// The file's record guarded by "If-None-Match" (304: not modified), then its content from where
// the record says.
class CloudDriveDownloadRequest : public CloudDownloadRequest<CloudDriveRequest> {
public:
    CloudDriveDownloadRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion,
                              const wchar_t* fileId, const wchar_t* knownTag,
                              cpplib::TCRefPtr<cpplib::File> destination);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    // The request of the content the record says where to find; none when it names no place.
    std::optional<cpplib::TCRefPtr<HTTPRequest>> contentRequest(const Value& record) const;

    const std::wstring m_fileId;
    const std::wstring m_knownTag;
    const cpplib::TCRefPtr<cpplib::File> m_destination;
};

} // namespace cpprestlib
