#pragma once
#include "rest/OneDrive.h"
#include "rest/Value.h"

namespace cpprestlib {

// What a finished request hands its caller: success, the HTTP status (0 when no reply came or a
// step could not start) and a message that matters on failure; a null text is stored as empty.
class OneDrive::CompletionArgs : public cpplib::CRefCount {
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

class OneDrive::GetUserInfoCompletionArgs : public OneDrive::CompletionArgs {
public:
    GetUserInfoCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> user)
        : CompletionArgs(success, status, message), m_user(std::move(user))
    {}
    // The "/me" record.
    cpplib::TCRefPtr<Value> getUser() const { return m_user; }

private:
    cpplib::TCRefPtr<Value> m_user;
};

class OneDrive::GetFileListCompletionArgs : public OneDrive::CompletionArgs {
public:
    GetFileListCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> items)
        : CompletionArgs(success, status, message), m_items(std::move(items))
    {}
    // The array of item records.
    cpplib::TCRefPtr<Value> getItems() const { return m_items; }

private:
    cpplib::TCRefPtr<Value> m_items;
};

class OneDrive::UploadFileCompletionArgs : public OneDrive::CompletionArgs {
public:
    UploadFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* itemId,
                             const wchar_t* cTag)
        : CompletionArgs(success, status, message), m_itemId(itemId ? itemId : L""), m_cTag(cTag ? cTag : L"")
    {}
    const std::wstring& getItemId() const { return m_itemId; }
    const std::wstring& getCTag() const { return m_cTag; }

private:
    std::wstring m_itemId;
    std::wstring m_cTag;
};

class OneDrive::UpdateFileCompletionArgs : public OneDrive::CompletionArgs {
public:
    UpdateFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* cTag, bool conflict)
        : CompletionArgs(success, status, message), m_cTag(cTag ? cTag : L""), m_conflict(conflict)
    {}
    const std::wstring& getCTag() const { return m_cTag; }
    // The server answered 412: the item changed since its cTag was read.
    bool getConflict() const { return m_conflict; }

private:
    std::wstring m_cTag;
    bool m_conflict;
};

class OneDrive::DownloadFileCompletionArgs : public OneDrive::CompletionArgs {
public:
    DownloadFileCompletionArgs(bool success, uint32_t status, const wchar_t* message, bool notModified,
                               const wchar_t* cTag)
        : CompletionArgs(success, status, message), m_cTag(cTag ? cTag : L""), m_notModified(notModified)
    {}
    const std::wstring& getCTag() const { return m_cTag; }
    // The server answered 304: the known tag is still current.
    bool getNotModified() const { return m_notModified; }

private:
    std::wstring m_cTag;
    bool m_notModified;
};

} // namespace cpprestlib
