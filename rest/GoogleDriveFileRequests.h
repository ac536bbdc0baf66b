#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/CloudDriveResults.h"
#include "rest/CloudFileRequest.h"
#include "rest/GoogleDrive.h"
#include "rest/Value.h"

#include <map>
#include <string>

namespace cpprestlib {

// The Drive API version 2 operations of the Google Drive sync location. Each sends its first
// exchange in `start`; the upload, update and download move the file in a second one.

// The base path, then "/" and the id when there is an id, then the rest.
std::wstring driveFilePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest = L"");

// GET "/drive/v2/files" by parent and MIME type, page after page.
class GoogleDriveListRequest : public CloudFileListRequest<CloudDriveRequest> {
public:
    GoogleDriveListRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
                           const wchar_t* parentId, const wchar_t* mimeType);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_parentId;
    std::wstring m_mimeType;
    std::wstring m_pageToken;
};

// POST "/drive/v2/files" of a folder record with custom properties.
class GoogleDriveFolderRequest : public CloudDriveRequest {
public:
    GoogleDriveFolderRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
                             const wchar_t* title, const wchar_t* parentId,
                             const std::map<std::wstring, std::wstring>& properties);
    bool start() override;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_title;
    std::wstring m_parentId;
    std::map<std::wstring, std::wstring> m_properties;
    std::wstring m_folderId;
    cpplib::TCRefPtr<Value> m_folder;
};

// The upload (a resumable upload of the file record, then the content to the "Location"), the
// update (new content guarded by "If-Match": a 412 to the content is a conflict) and the removal
// (POST ".../files/<id>/trash"); an upload and an update name the content's MIME type when one
// is given.
extern const CloudFileRequest::Service googleDriveFileSteps;

} // namespace cpprestlib
