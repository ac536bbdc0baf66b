#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/CloudDriveResults.h"

#include <string>

namespace cpprestlib {

// The operations both services' APIs answer alike, over what the client names of its API.

// GET the signed-in account's record.
class CloudDriveUserInfoRequest : public CloudUserInfoRequest<CloudDriveRequest> {
public:
    using CloudUserInfoRequest::CloudUserInfoRequest;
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
    const std::wstring m_fileId;
    const std::wstring m_knownTag;
    const cpplib::TCRefPtr<cpplib::File> m_destination;
};

} // namespace cpprestlib
