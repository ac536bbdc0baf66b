#pragma once
#include "rest/CloudDriveResults.h"
#include "rest/CloudFileRequest.h"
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

// The upload (createUploadSession in the folder, then the whole file in one PUT), the update (new
// content for an item guarded by "If-Match": a 412 to the session is a conflict) and the removal
// (DELETE the item).
extern const CloudFileRequest::Service oneDriveFileSteps;

} // namespace cpprestlib
