#pragma once
#include "base/ByteBuffer.h"
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "base/http/HTTPRequest.h"
#include "base/http/HTTPResponse.h"
#include "base/http/HTTPTransaction.h"

namespace cpprestlib {

// The one road of every HTTP request. A request's completion is invoked exactly once, on the
// thread that called send, download or upload, and never inside that call: that thread must
// keep its event loop turning. A transfer that got no answer completes with status 0 and the
// reason as status text; redirects are delivered, never followed.
class HTTPClient : public cpplib::CRefCount {
public:
    class CompletionArgs : public cpplib::CRefCount {
    public:
        explicit CompletionArgs(cpplib::TCRefPtr<HTTPResponse> response) : m_response(std::move(response)) {}
        cpplib::TCRefPtr<HTTPResponse> getResponse() const { return m_response; }

    private:
        cpplib::TCRefPtr<HTTPResponse> m_response;
    };

    // Of send and upload: the answer's body.
    class RequestCompletionArgs : public CompletionArgs {
    public:
        RequestCompletionArgs(cpplib::TCRefPtr<HTTPResponse> response, ByteBuffer body)
            : CompletionArgs(std::move(response)), m_body(std::move(body))
        {}
        const ByteBuffer& getBody() const { return m_body; }

    private:
        ByteBuffer m_body;
    };

    // Of download: the file that holds the answer's body, or none when no body was stored.
    class DownloadCompletionArgs : public CompletionArgs {
    public:
        DownloadCompletionArgs(cpplib::TCRefPtr<HTTPResponse> response, cpplib::TCRefPtr<cpplib::File> file)
            : CompletionArgs(std::move(response)), m_file(std::move(file))
        {}
        cpplib::TCRefPtr<cpplib::File> getFile() const { return m_file; }

    private:
        cpplib::TCRefPtr<cpplib::File> m_file;
    };

    using Args = cpplib::TCRefPtr<CompletionArgs>;
    using Block = CompletionBlock<Args>;
    using RequestFunction = void (*)(cpplib::TCRefPtr<HTTPResponse> response, const ByteBuffer* body, void* context);
    using DownloadFunction = void (*)(cpplib::TCRefPtr<HTTPResponse> response, cpplib::TCRefPtr<cpplib::File> file,
                                      void* context);
    using ArgsFunction = FunctionBlock<Args>::Function;

    cpplib::TCRefPtr<HTTPTransaction> sendRequest(cpplib::TCRefPtr<HTTPRequest> request, RequestFunction f,
                                                  void* context);
    cpplib::TCRefPtr<HTTPTransaction> downloadRequest(cpplib::TCRefPtr<HTTPRequest> request,
                                                      cpplib::TCRefPtr<cpplib::File> destination, DownloadFunction f,
                                                      void* context);
    cpplib::TCRefPtr<HTTPTransaction> uploadRequest(cpplib::TCRefPtr<HTTPRequest> request,
                                                    cpplib::TCRefPtr<cpplib::File> source, RequestFunction f,
                                                    void* context);
    cpplib::TCRefPtr<HTTPTransaction> sendRequest(cpplib::TCRefPtr<HTTPRequest> request, ArgsFunction f, void* context);
    cpplib::TCRefPtr<HTTPTransaction> downloadRequest(cpplib::TCRefPtr<HTTPRequest> request,
                                                      cpplib::TCRefPtr<cpplib::File> destination, ArgsFunction f,
                                                      void* context);
    cpplib::TCRefPtr<HTTPTransaction> uploadRequest(cpplib::TCRefPtr<HTTPRequest> request,
                                                    cpplib::TCRefPtr<cpplib::File> source, ArgsFunction f,
                                                    void* context);

    // Sends the request with its body; delivers RequestCompletionArgs.
    virtual cpplib::TCRefPtr<HTTPTransaction> send(cpplib::TCRefPtr<HTTPRequest> request,
                                                   cpplib::TCRefPtr<Block> block) = 0;
    // Stores the answer's body in the destination; delivers DownloadCompletionArgs.
    virtual cpplib::TCRefPtr<HTTPTransaction> download(cpplib::TCRefPtr<HTTPRequest> request,
                                                       cpplib::TCRefPtr<cpplib::File> destination,
                                                       cpplib::TCRefPtr<Block> block) = 0;
    // Sends the content of the source file as the body; delivers RequestCompletionArgs.
    virtual cpplib::TCRefPtr<HTTPTransaction> upload(cpplib::TCRefPtr<HTTPRequest> request,
                                                     cpplib::TCRefPtr<cpplib::File> source,
                                                     cpplib::TCRefPtr<Block> block) = 0;
};

// Calls f(response, body, context) with the arguments of send or upload.
class RequestFunctionBlock : public HTTPClient::Block {
public:
    RequestFunctionBlock(HTTPClient::RequestFunction f, void* context) : m_f(f), m_context(context) {}
    void invoke(HTTPClient::Args args) override;

private:
    HTTPClient::RequestFunction m_f;
    void* m_context;
};

// Calls f(response, file, context) with the arguments of download.
class DownloadFunctionBlock : public HTTPClient::Block {
public:
    DownloadFunctionBlock(HTTPClient::DownloadFunction f, void* context) : m_f(f), m_context(context) {}
    void invoke(HTTPClient::Args args) override;

private:
    HTTPClient::DownloadFunction m_f;
    void* m_context;
};

// The platform's client.
cpplib::TCRefPtr<HTTPClient> createHTTPClient();

} // namespace cpprestlib
