#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/CloudDriveResults.h"
#include "rest/GoogleDrive.h"
#include "rest/Value.h"

#include <map>
#include <string>

namespace cpprestlib {

// The Drive API version 2 operations of the Google Drive sync location. Each sends its first
// exchange in `start`; the upload, update and download send the file in a second one.

// GET "/drive/v2/files" by parent and MIME type, page after page.
class GoogleDrive::getFileListRequest : public CloudFileListRequest<CloudDriveRequest> {
public:
    getFileListRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
                       const wchar_t* parentId, const wchar_t* mimeType);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_parentId;
    std::wstring m_mimeType;
    std::wstring m_pageToken;
};

// POST "/drive/v2/files" of a folder record with custom properties.
class GoogleDrive::createFolderRequest : public CloudDriveRequest {
public:
    createFolderRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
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

// A resumable upload of a new file: the file record, then the content to the "Location".
class GoogleDrive::uploadFileRequest : public CloudUploadRequest<CloudDriveRequest> {
public:
    uploadFileRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
                      cpplib::TCRefPtr<cpplib::File> source, const wchar_t* parentId, const wchar_t* mimeType,
                      const wchar_t* title);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    const std::wstring m_mimeType;
};

// New content for a file, guarded by "If-Match": a 412 to the content is a conflict.
class GoogleDrive::updateFileRequest : public CloudUpdateRequest<CloudDriveRequest> {
public:
    updateFileRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion,
                      cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* etag,
                      const wchar_t* mimeType);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    const std::wstring m_mimeType;
};

// POST ".../files/<id>/trash".
class GoogleDrive::deleteFileRequest : public CloudDeleteRequest<CloudDriveRequest> {
public:
    using CloudDeleteRequest::CloudDeleteRequest;
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
};

} // namespace cpprestlib
