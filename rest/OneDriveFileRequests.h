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

// GET "/me".
class OneDrive::getUserInfoRequest : public CloudUserInfoRequest<OneDrive::AsyncRequest> {
public:
    getUserInfoRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
};

// GET the children of a folder, following "@odata.nextLink" page after page.
class OneDrive::getFileListRequest : public CloudFileListRequest<OneDrive::AsyncRequest> {
public:
    getFileListRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                       const wchar_t* folder, const std::list<std::wstring>& fields);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_folder;
    std::list<std::wstring> m_fields;
    std::wstring m_nextLink; // the next page's URL as received
};

// A new file: createUploadSession in the folder, then the whole file in one PUT.
class OneDrive::uploadFileRequest : public CloudUploadRequest<OneDrive::AsyncRequest> {
public:
    uploadFileRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                      cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    cpplib::TCRefPtr<cpplib::File> m_source;
    std::wstring m_folder;
    std::wstring m_name;
    int64_t m_fileSize = 0;
};

// New content for an item, guarded by "If-Match": a 412 to the session is a conflict.
class OneDrive::updateFileRequest : public CloudUpdateRequest<OneDrive::AsyncRequest> {
public:
    updateFileRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                      cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId, const wchar_t* ifMatchTag);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    cpplib::TCRefPtr<cpplib::File> m_source;
    std::wstring m_itemId;
    std::wstring m_ifMatchTag;
    int64_t m_fileSize = 0;
};

// The item's metadata guarded by "If-None-Match" (304: not modified), then its content from the
// download URL.
class OneDrive::downloadFileRequest : public CloudDownloadRequest<OneDrive::AsyncRequest> {
public:
    downloadFileRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                        const wchar_t* itemId, const wchar_t* knownTag, cpplib::TCRefPtr<cpplib::File> destination);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;
    void onMediaResponse(HTTPClient::Args args) override;

private:
    std::wstring m_itemId;
    std::wstring m_knownTag;
    cpplib::TCRefPtr<cpplib::File> m_destination;
};

// DELETE the item.
class OneDrive::deleteFileRequest : public CloudDeleteRequest<OneDrive::AsyncRequest> {
public:
    deleteFileRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion,
                      const wchar_t* itemId);
    bool start() override;
    void onResponse(HTTPClient::Args args) override;

private:
    std::wstring m_itemId;
};

} // namespace cpprestlib
