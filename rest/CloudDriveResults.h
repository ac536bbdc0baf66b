#pragma once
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

} // namespace cpprestlib
