#pragma once
#include "rest/GoogleDrive.h"
#include "rest/Value.h"

namespace cpprestlib {

// What a finished request hands its caller: success, the HTTP status (0 when no reply came or a
// step could not start) and a message that matters on failure; a null text is stored as empty.
class GoogleDrive::CompletionArgs : public cpplib::CRefCount {
public:
    CompletionArgs(bool success, uint32_t status, const wchar_t* message)
        : m_success(success), m_status(status), m_message(message ? message : L"")
    {}

    bool getSuccess() const { return m_success; }
    uint32_t getStatus() const { return m_status; }
    const std::wstring& getMessage() const { return m_message; }

private:
    bool m_success;
    uint32_t m_status;
    std::wstring m_message;
};

class GoogleDrive::GetUserInfoCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    GetUserInfoCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> user)
        : CompletionArgs(success, status, message), m_user(std::move(user))
    {}
    // The "about" record.
    cpplib::TCRefPtr<Value> getUser() const { return m_user; }

private:
    cpplib::TCRefPtr<Value> m_user;
};

class GoogleDrive::GetFileListCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    GetFileListCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> items)
        : CompletionArgs(success, status, message), m_items(std::move(items))
    {}
    // The array of file records.
    cpplib::TCRefPtr<Value> getItems() const { return m_items; }

private:
    cpplib::TCRefPtr<Value> m_items;
};

class GoogleDrive::CreateFolderCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    CreateFolderCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* folderId,
                               cpplib::TCRefPtr<Value> folder)
        : CompletionArgs(success, status, message), m_folderId(folderId ? folderId : L""), m_folder(std::move(folder))
    {}
    const std::wstring& getFolderId() const { return m_folderId; }
    cpplib::TCRefPtr<Value> getFolder() const { return m_folder; }

private:
    std::wstring m_folderId;
    cpplib::TCRefPtr<Value> m_folder;
};

class GoogleDrive::UploadFileCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    UploadFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* fileId,
                             const wchar_t* etag)
        : CompletionArgs(success, status, message), m_fileId(fileId ? fileId : L""), m_etag(etag ? etag : L"")
    {}
    const std::wstring& getFileId() const { return m_fileId; }
    const std::wstring& getEtag() const { return m_etag; }

private:
    std::wstring m_fileId;
    std::wstring m_etag;
};

class GoogleDrive::UpdateFileCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    UpdateFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* etag, bool conflict)
        : CompletionArgs(success, status, message), m_etag(etag ? etag : L""), m_conflict(conflict)
    {}
    const std::wstring& getEtag() const { return m_etag; }
    // The server answered 412: the file changed since the etag was read.
    bool getConflict() const { return m_conflict; }

private:
    std::wstring m_etag;
    bool m_conflict;
};

class GoogleDrive::DownloadFileCompletionArgs : public GoogleDrive::CompletionArgs {
public:
    DownloadFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, bool notModified,
                               const wchar_t* etag)
        : CompletionArgs(success, status, message), m_etag(etag ? etag : L""), m_notModified(notModified)
    {}
    const std::wstring& getEtag() const { return m_etag; }
    // The server answered 304: the held etag is still current.
    bool getNotModified() const { return m_notModified; }

private:
    std::wstring m_etag;
    bool m_notModified;
};

} // namespace cpprestlib
