#pragma once
#include "rest/CloudDriveResults.h"
#include "rest/OneDriveRequest.h"
#include "rest/Value.h"

#include <list>
#include <string>

namespace cpprestlib {

// The Microsoft Graph version 1.0 operations of the OneDrive sync location. Each sends its first
// exchange in `start`; the upload, update and download move the content in a second one, to or
// from the pre-authorised URL the first reply names.

// GET the children of a folder, following "@odata.nextLink" page after page.
class OneDriveListRequest : public CloudFileListRequest<OneDriveRequest> {
public:
    OneDriveListRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                        const wchar_t* folder, const std::list<std::wstring>& fields);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_folder;
    std::list<std::wstring> m_fields;
    std::wstring m_nextLink; // the next page's URL as received
};

// A new file: createUploadSession in the folder, then the whole file in one PUT.
class OneDriveUploadRequest : public CloudUploadRequest<OneDriveRequest> {
public:
    using CloudUploadRequest::CloudUploadRequest;
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;
};

// New content for an item, guarded by "If-Match": a 412 to the session is a conflict.
class OneDriveUpdateRequest : public CloudUpdateRequest<OneDriveRequest> {
public:
    using CloudUpdateRequest::CloudUpdateRequest;
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;
};

// DELETE the item.
class OneDriveDeleteRequest : public CloudDeleteRequest<OneDriveRequest> {
public:
    using CloudDeleteRequest::CloudDeleteRequest;
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
};

} // namespace cpprestlib
