#pragma once
#include "base/http/HTTPTransaction.h"
#include "rest/CloudExchange.h"
#include "rest/OneDrive.h"

#include <initializer_list>

namespace cpprestlib {

// One operation of the client. It is kept alive by the caller, the client's pending list and the
// completion block of the HTTP exchange now running; it ends with `finish`, which calls the
// caller's completion once.
class OneDrive::AsyncRequest : public cpplib::CRefCount {
public:
    AsyncRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion);
    ~AsyncRequest() override;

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
        return startExchange(*m_client->m_httpClient, std::move(request),
                             replyHandler(static_cast<Request*>(this), handler), transfer, std::move(file),
                             m_transaction);
    }
    // Calls the completion with the arguments and lets it go.
    void invokeCompletion(cpplib::TCRefPtr<CompletionArgs> args);

    // A Graph request at "/v1.0" + path, with the access token; empty when the Graph base does
    // not parse.
    cpplib::TCRefPtr<HTTPRequest> graphRequest(uint32_t method, const std::wstring& path,
                                               const std::wstring& query = std::wstring()) const;
    // A request to a URL the server handed over, sent exactly as received; empty when the text
    // is not an http or https URL with a host. The upload and download URLs carry their own
    // authorization; a next-page link gets the access token.
    static cpplib::TCRefPtr<HTTPRequest> serverUrlRequest(uint32_t method, const std::wstring& url);
    // "/me/drive" + the folder part: "/root", "/special/<name>" for the five special folders,
    // else "/items/<id>".
    static std::wstring drivePath(const std::wstring& folder);
    // The source file's size; negative when it cannot be opened.
    int64_t fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const;

    // The reply of an exchange by the common rule: no reply or another status than those given
    // finishes with the transport error text, a record with "error" with the Graph error text;
    // both answer an empty reference. Otherwise the body (a null value when it is not JSON).
    cpplib::TCRefPtr<Value> readGraphReply(const HTTPClient::Args& args, std::initializer_list<uint32_t> successes);

    cpplib::TCRefPtr<OneDrive> m_client;
    cpplib::PlatformFactory* m_platform;
    bool m_needsToken = true;
    cpplib::TCRefPtr<HTTPTransaction> m_transaction;
    cpplib::TCRefPtr<Completion> m_completion;
};

} // namespace cpprestlib
