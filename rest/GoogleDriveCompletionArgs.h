/*
 * Carries the result of a folder creation to the caller's completion: the new folder's id and its
 * full record, beside the base class's success, status and message.
 */
#pragma once
#include "rest/CloudCompletionArgs.h"
#include "rest/GoogleDrive.h"

namespace cpprestlib {

class GoogleDrive::CreateFolderCompletionArgs : public CloudCompletionArgs {
public:
    CreateFolderCompletionArgs(bool success, uint32_t status, const wchar_t* message, const wchar_t* folderId,
                               cpplib::TCRefPtr<Value> folder)
        : CloudCompletionArgs(success, status, message), m_folderId(folderId ? folderId : L""),
          m_folder(std::move(folder))
    {}
    const std::wstring& getFolderId() const { return m_folderId; }
    // Empty when the creation failed, as the request sets it just before finishing with success.
    cpplib::TCRefPtr<Value> getFolder() const { return m_folder; }

private:
    std::wstring m_folderId;
    cpplib::TCRefPtr<Value> m_folder;
};

} // namespace cpprestlib
