#pragma once
#include "base/http/HTTPTransaction.h"
#include "rest/CloudDriveClient.h"
#include "rest/CloudExchange.h"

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
    // Calls the completion with the arguments and lets it go.
    void invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args);

    cpplib::TCRefPtr<CloudDriveClient> m_drive;
    cpplib::PlatformFactory* m_platform;
    bool m_needsToken = true;
    cpplib::TCRefPtr<HTTPTransaction> m_transaction;
    cpplib::TCRefPtr<Completion> m_completion;
};

} // namespace cpprestlib
