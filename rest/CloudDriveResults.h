#pragma once
#include "base/FileSystem.h"
#include "rest/CloudCompletionArgs.h"
#include "rest/CloudDriveClient.h"
#include "rest/CloudExchange.h"

#include <string>

namespace cpprestlib {

// The cloud drive operations: each request keeps what it was asked and what its exchanges brought,
// and hands the results over in its completion arguments, a failure with its default text when it
// has none. `Request` is a client's own request base; texts given may be null (empty).

// The operations whose result is one value the service sent: the account's record (Args
// CloudUserInfoCompletionArgs) or the file records of a listing (CloudFileListCompletionArgs).
template <class Request, class Args>
class CloudValueRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(
            new Args(success, status, withDefaultText(success, message, Args::defaultFailureText), m_value));
    }

protected:
    cpplib::TCRefPtr<Value> m_value;
};

template <class Request>
using CloudUserInfoRequest = CloudValueRequest<Request, CloudUserInfoCompletionArgs>;
template <class Request>
using CloudFileListRequest = CloudValueRequest<Request, CloudFileListCompletionArgs>;

// A new file of the local source's content in the folder, under the name.
template <class Request>
class CloudUploadRequest : public Request {
public:
    CloudUploadRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<CloudCompletion> completion,
                       cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name)
        : Request(std::move(client), std::move(completion)), m_source(std::move(source)),
          m_folder(folder ? folder : L""), m_name(name ? name : L"")
    {}
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudUploadCompletionArgs(
            success, status, withDefaultText(success, message, L"Error uploading file data"), m_id.c_str(),
            m_tag.c_str()));
    }

protected:
    const cpplib::TCRefPtr<cpplib::File> m_source;
    const std::wstring m_folder;
    std::wstring m_name; // the source's own when none was given
    std::wstring m_id;
    std::wstring m_tag;
};

// The local source's content as the file's new content, guarded by "If-Match" with the tag when
// one is given: a 412 is a conflict.
template <class Request>
class CloudUpdateRequest : public Request {
public:
    CloudUpdateRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<CloudCompletion> completion,
                       cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* ifMatchTag)
        : Request(std::move(client), std::move(completion)), m_source(std::move(source)),
          m_fileId(fileId ? fileId : L""), m_ifMatchTag(ifMatchTag ? ifMatchTag : L"")
    {}
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudUpdateCompletionArgs(
            success, status, withDefaultText(success, message, L"Error updating file data"), m_tag.c_str(),
            m_conflict));
    }

protected:
    const cpplib::TCRefPtr<cpplib::File> m_source;
    const std::wstring m_fileId;
    const std::wstring m_ifMatchTag;
    std::wstring m_tag;
    bool m_conflict = false;
};

template <class Request>
class CloudDownloadRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudDownloadCompletionArgs(
            success, status, withDefaultText(success, message, L"Error downloading file data"), m_notModified,
            m_tag.c_str()));
    }

protected:
    std::wstring m_tag;
    bool m_notModified = false;
};

template <class Request>
class CloudDeleteRequest : public Request {
public:
    CloudDeleteRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<CloudCompletion> completion,
                       const wchar_t* fileId)
        : Request(std::move(client), std::move(completion)), m_fileId(fileId ? fileId : L"")
    {}
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(
            new CloudCompletionArgs(success, status, withDefaultText(success, message, L"Error deleting file")));
    }

protected:
    const std::wstring m_fileId;
};

} // namespace cpprestlib
