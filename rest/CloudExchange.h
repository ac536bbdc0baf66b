#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "base/http/HTTPClient.h"
#include "rest/Value.h"

#include <string>

namespace cpprestlib {

// How a cloud request's exchange moves its body: in memory, from a file or into a file.
enum class Transfer { Send, Upload, Download };

// Sends the exchange with the client, keeps its transaction and starts it; false when no
// transaction came back or it did not start.
bool startExchange(HTTPClient& client, cpplib::TCRefPtr<HTTPRequest> request, cpplib::TCRefPtr<HTTPClient::Block> block,
                   Transfer transfer, cpplib::TCRefPtr<cpplib::File> file,
                   cpplib::TCRefPtr<HTTPTransaction>& transaction);

// The reply handler of a request class, holding the request until the reply has come.
template <class Request>
cpplib::TCRefPtr<HTTPClient::Block> replyHandler(Request* request, void (Request::*handler)(HTTPClient::Args))
{
    return new RCMethodBlock<Request, HTTPClient::Args>(cpplib::TCRefPtr<Request>(request), handler);
}

// A request to a URL a server handed over, sent exactly as received; empty when the text is not a
// URL with a host.
cpplib::TCRefPtr<HTTPRequest> verbatimRequest(uint32_t method, const std::wstring& url);

// The class's default text in place of the empty message of a failure.
const wchar_t* withDefaultText(bool success, const wchar_t* message, const wchar_t* defaultText);

// "Content-Type: application/json; charset=UTF-8" and the value's JSON text as the body.
void setJsonBody(HTTPRequest& request, const Value& body);

} // namespace cpprestlib
