/*
 * Wraps a caller's plain function and context word in a completion block and passes it to the
 * virtual send, download or upload, which a concrete client implements. When the block is invoked,
 * it either unpacks the arguments for the function or hands them over whole. The context is a bare
 * pointer that no block owns, so it must stay valid until the completion has run.
 */
#include "base/http/HTTPClient.h"

namespace cpprestlib {

using cpplib::TCRefPtr;

void RequestFunctionBlock::invoke(HTTPClient::Args args)
{
    // The cast gives null for arguments of another kind, so a mismatched block stays silent
    // instead of reading a body that isn't there.
    auto* request = dynamic_cast<HTTPClient::RequestCompletionArgs*>(args.get());
    // The body pointer leads into the arguments, which args keeps alive during the call; a
    // function that needs the bytes later must copy them.
    if (m_f && request)
        m_f(request->getResponse(), &request->getBody(), m_context);
}

void DownloadFunctionBlock::invoke(HTTPClient::Args args)
{
    auto* download = dynamic_cast<HTTPClient::DownloadCompletionArgs*>(args.get());
    if (m_f && download)
        m_f(download->getResponse(), download->getFile(), m_context);
}

TCRefPtr<HTTPTransaction> HTTPClient::sendRequest(TCRefPtr<HTTPRequest> request, RequestFunction f, void* context)
{
    return send(std::move(request), TCRefPtr<Block>(new RequestFunctionBlock(f, context)));
}

TCRefPtr<HTTPTransaction> HTTPClient::downloadRequest(TCRefPtr<HTTPRequest> request, TCRefPtr<cpplib::File> destination,
                                                      DownloadFunction f, void* context)
{
    return download(std::move(request), std::move(destination), TCRefPtr<Block>(new DownloadFunctionBlock(f, context)));
}

TCRefPtr<HTTPTransaction> HTTPClient::uploadRequest(TCRefPtr<HTTPRequest> request, TCRefPtr<cpplib::File> source,
                                                    RequestFunction f, void* context)
{
    // Uploads deliver the same arguments as send, hence the request block.
    return upload(std::move(request), std::move(source), TCRefPtr<Block>(new RequestFunctionBlock(f, context)));
}

TCRefPtr<HTTPTransaction> HTTPClient::sendRequest(TCRefPtr<HTTPRequest> request, ArgsFunction f, void* context)
{
    return send(std::move(request), TCRefPtr<Block>(new FunctionBlock<Args>(f, context)));
}

TCRefPtr<HTTPTransaction> HTTPClient::downloadRequest(TCRefPtr<HTTPRequest> request, TCRefPtr<cpplib::File> destination,
                                                      ArgsFunction f, void* context)
{
    return download(std::move(request), std::move(destination), TCRefPtr<Block>(new FunctionBlock<Args>(f, context)));
}

TCRefPtr<HTTPTransaction> HTTPClient::uploadRequest(TCRefPtr<HTTPRequest> request, TCRefPtr<cpplib::File> source,
                                                    ArgsFunction f, void* context)
{
    return upload(std::move(request), std::move(source), TCRefPtr<Block>(new FunctionBlock<Args>(f, context)));
}

} // namespace cpprestlib
