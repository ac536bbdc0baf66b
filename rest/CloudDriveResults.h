#pragma once
#include "rest/CloudCompletionArgs.h"
#include "rest/CloudExchange.h"

#include <string>

namespace cpprestlib {

// The results of the cloud drive operations: each request keeps what its exchanges brought and
// hands it over in its completion arguments, a failure with its default text when it has none.
// `Request` is a client's own request base.

template <class Request>
class CloudUserInfoRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudUserInfoCompletionArgs(
            success, status, withDefaultText(success, message, L"Error getting user info"), m_user));
    }

protected:
    cpplib::TCRefPtr<Value> m_user;
};

template <class Request>
class CloudFileListRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudFileListCompletionArgs(
            success, status, withDefaultText(success, message, L"Error getting file list"), m_items));
    }

protected:
    cpplib::TCRefPtr<Value> m_items;
};

template <class Request>
class CloudUploadRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudUploadCompletionArgs(
            success, status, withDefaultText(success, message, L"Error uploading file data"), m_id.c_str(),
            m_tag.c_str()));
    }

protected:
    std::wstring m_id;
    std::wstring m_tag;
};

template <class Request>
class CloudUpdateRequest : public Request {
public:
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(new CloudUpdateCompletionArgs(
            success, status, withDefaultText(success, message, L"Error updating file data"), m_tag.c_str(),
            m_conflict));
    }

protected:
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
    using Request::Request;
    void deliverCompletion(bool success, uint32_t status, const wchar_t* message) override
    {
        this->invokeCompletion(
            new CloudCompletionArgs(success, status, withDefaultText(success, message, L"Error deleting file")));
    }
};

} // namespace cpprestlib
