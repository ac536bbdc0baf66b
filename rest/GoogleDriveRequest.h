#pragma once
#include "base/http/HTTPTransaction.h"
#include "rest/CloudExchange.h"
#include "rest/GoogleDrive.h"

namespace cpprestlib {

// One operation of the client. It is kept alive by the caller, the client's pending list and the
// completion block of the HTTP exchange now running; it ends with `finish`, which calls the
// caller's completion once.
class GoogleDrive::AsyncRequest : public cpplib::CRefCount {
public:
    AsyncRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion);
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
    // A request to the Drive API at the path, with the access token; empty when the API's base
    // does not parse.
    cpplib::TCRefPtr<HTTPRequest> apiRequest(uint32_t method, const std::wstring& path,
                                             const std::wstring& query = std::wstring()) const;
    // A request to a URL a server handed over, sent exactly as received, with the access token;
    // empty when the text is not a URL.
    cpplib::TCRefPtr<HTTPRequest> serverUrlRequest(uint32_t method, const std::wstring& url) const;
    // The base path, then "/" and the id when there is an id, then the rest.
    static std::wstring filePath(const wchar_t* base, const std::wstring& fileId, const wchar_t* rest = L"");

    // The reply of a JSON step: another status than 200, or no reply, finishes with the
    // transport error text, and a Drive error record with its text; both answer an empty
    // reference. Otherwise the body: a record, or, unless a record is required (then the request
    // finishes with "Invalid response"), a null value when the body is not one.
    cpplib::TCRefPtr<Value> readJsonReply(const HTTPClient::Args& args, bool recordRequired);

    cpplib::TCRefPtr<GoogleDrive> m_client;
    cpplib::PlatformFactory* m_platform;
    bool m_needsToken = true;
    cpplib::TCRefPtr<HTTPTransaction> m_transaction;
    cpplib::TCRefPtr<Completion> m_completion;
};

} // namespace cpprestlib
