#pragma once
#include "base/http/HTTPTransaction.h"
#include "rest/CloudDriveClient.h"
#include "rest/CloudExchange.h"

#include <initializer_list>

namespace cpprestlib {

// One operation of a cloud drive client. It is kept alive by the caller, the client's pending list
// and the completion block of the HTTP exchange now running; it ends with `finish`, which calls
// the caller's completion once.
class CloudDriveRequest : public cpplib::CRefCount {
public:
    using Completion = CloudCompletion;
    using CompletionArgs = CloudCompletionArgs;

    CloudDriveRequest(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion);
    ~CloudDriveRequest() override;

    // Sends the first exchange; false when it did not start.
    virtual bool start() = 0;
    // Builds the completion arguments and calls the completion, once.
    virtual void deliverCompletion(bool success, uint32_t status, const wchar_t* message);
    // Leaves the client's pending list and delivers the completion.
    void finish(bool success, uint32_t status, const wchar_t* message);
    virtual void onResponse(HTTPClient::Args args);
    virtual void onMediaResponse(HTTPClient::Args args);

    // Refreshes the access token first when the request needs one and it is not valid.
    bool startWithFreshToken();
    void onTokenRefreshed(HTTPClient::Args args);

protected:
    // Sends the exchange with the client's HTTP client, the reply bound to the handler of this
    // request's own class; false when it did not start.
    template <class Request>
    bool send(cpplib::TCRefPtr<HTTPRequest> request, void (Request::*handler)(HTTPClient::Args),
              Transfer transfer = Transfer::Send, cpplib::TCRefPtr<cpplib::File> file = nullptr)
    {
        return startExchange(*m_drive->m_httpClient, std::move(request),
                             replyHandler(static_cast<Request*>(this), handler), transfer, std::move(file),
                             m_transaction);
    }
    // A request at a path of the service's API, with the access token; empty when the API's base
    // does not parse.
    cpplib::TCRefPtr<HTTPRequest> apiRequest(uint32_t method, const std::wstring& path,
                                             const std::wstring& query = std::wstring()) const;
    // A request to a URL a server handed over, sent exactly as received, with the access token when
    // asked (an upload or download URL may carry its own authorization); empty when the text is
    // not a URL with a host.
    cpplib::TCRefPtr<HTTPRequest> serverUrlRequest(uint32_t method, const std::wstring& url, bool withToken) const;
    // The reply of an exchange: no reply or another status than those given finishes with the
    // transport error text; a body that is not a record, where one is required, with "Invalid
    // response"; a body with "error" with the service's error text; each answers an empty
    // reference. Otherwise the body (a null value when it is not JSON).
    cpplib::TCRefPtr<Value> readReply(const HTTPClient::Args& args, std::initializer_list<uint32_t> successes,
                                      bool recordRequired = false);

    // Calls the completion with the arguments and lets it go.
    void invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args);

    cpplib::TCRefPtr<CloudDriveClient> m_drive;
    cpplib::PlatformFactory* m_platform;
    bool m_needsToken = true;
    cpplib::TCRefPtr<HTTPTransaction> m_transaction;
    cpplib::TCRefPtr<Completion> m_completion;
};

} // namespace cpprestlib
