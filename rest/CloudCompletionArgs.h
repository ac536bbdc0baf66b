#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "rest/Value.h"

#include <cstdint>
#include <string>

namespace cpprestlib {

// What a finished request of a cloud drive client hands its caller: success, the HTTP status (0
// when no reply came or a step could not start) and a message that matters on failure; a null
// text is stored as empty.
class CloudCompletionArgs : public cpplib::CRefCount {
public:
    CloudCompletionArgs(bool success, uint32_t status, const wchar_t* message)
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

using CloudCompletion = CompletionBlock<cpplib::TCRefPtr<CloudCompletionArgs>>;

// The version tag of a file is the service's own: Drive's "etag", OneDrive's "cTag".

class CloudUserInfoCompletionArgs : public CloudCompletionArgs {
public:
    static constexpr const wchar_t* defaultFailureText = L"Error getting user info";

    CloudUserInfoCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> user)
        : CloudCompletionArgs(success, status, message), m_user(std::move(user))
    {}
    // The account record as the service sent it.
    cpplib::TCRefPtr<Value> getUser() const { return m_user; }

private:
    cpplib::TCRefPtr<Value> m_user;
};

class CloudFileListCompletionArgs : public CloudCompletionArgs {
public:
    static constexpr const wchar_t* defaultFailureText = L"Error getting file list";

    CloudFileListCompletionArgs(bool success, uint32_t status, const wchar_t* message, cpplib::TCRefPtr<Value> items)
        : CloudCompletionArgs(success, status, message), m_items(std::move(items))
    {}
    // The array of file records.
    cpplib::TCRefPtr<Value> getItems() const { return m_items; }

private:
    cpplib::TCRefPtr<Value> m_items;
};

class CloudUploadCompletionArgs : public CloudCompletionArgs {
public:
    CloudUploadCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* id,
                              const wchar_t* tag)
        : CloudCompletionArgs(success, status, message), m_id(id ? id : L""), m_tag(tag ? tag : L"")
    {}
    // The new file's id and version tag.
    const std::wstring& getId() const { return m_id; }
    const std::wstring& getTag() const { return m_tag; }

private:
    std::wstring m_id;
    std::wstring m_tag;
};

class CloudUpdateCompletionArgs : public CloudCompletionArgs {
public:
    CloudUpdateCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* tag, bool conflict)
        : CloudCompletionArgs(success, status, message), m_tag(tag ? tag : L""), m_conflict(conflict)
    {}
    const std::wstring& getTag() const { return m_tag; }
    // The server answered 412: the file changed since its tag was read.
    bool getConflict() const { return m_conflict; }

private:
    std::wstring m_tag;
    bool m_conflict;
};

class CloudDownloadCompletionArgs : public CloudCompletionArgs {
public:
    CloudDownloadCompletionArgs(bool success, uint32_t status, const wchar_t* message, bool notModified,
                                const wchar_t* tag)
        : CloudCompletionArgs(success, status, message), m_tag(tag ? tag : L""), m_notModified(notModified)
    {}
    const std::wstring& getTag() const { return m_tag; }
    // The server answered 304: the known tag is still current.
    bool getNotModified() const { return m_notModified; }

private:
    std::wstring m_tag;
    bool m_notModified;
};

} // namespace cpprestlib
