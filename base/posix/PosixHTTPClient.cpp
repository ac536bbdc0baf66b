/*
 * Starts HTTP transfers by wrapping a request in a new PosixHTTPTransaction, whose kind tells
 * sending, downloading and uploading apart. The client hands the same registry, m_running, to its
 * transactions, and its destructor cancels whatever the registry still lists.
 */
#include "base/posix/PosixHTTPClient.h"

#include "base/posix/PosixHTTPTransaction.h"
#include "base/posix/PosixTransferRegistry.h"

namespace platformlibposix {

using cpplib::TCRefPtr;

// Held by shared pointer because transactions receive it too, so it can outlive the client.
PosixHTTPClient::PosixHTTPClient() : m_running(std::make_shared<PosixTransferRegistry>()) {}

PosixHTTPClient::~PosixHTTPClient()
{
    for (const auto& transfer : m_running->running())
        transfer->cancel();
}

TCRefPtr<cpprestlib::HTTPTransaction> PosixHTTPClient::send(TCRefPtr<cpprestlib::HTTPRequest> request,
                                                            TCRefPtr<Block> block)
{
    // The null stands in the place of the file, which a plain send does not have.
    return TCRefPtr<cpprestlib::HTTPTransaction>(new PosixHTTPTransaction(
        PosixHTTPTransaction::Kind::send, std::move(request), nullptr, std::move(block), m_running));
}

TCRefPtr<cpprestlib::HTTPTransaction> PosixHTTPClient::download(TCRefPtr<cpprestlib::HTTPRequest> request,
                                                                TCRefPtr<cpplib::File> destination,
                                                                TCRefPtr<Block> block)
{
    // The file argument is where the answer goes; upload passes its source in the same place, and
    // the kind decides which is meant.
    return TCRefPtr<cpprestlib::HTTPTransaction>(new PosixHTTPTransaction(
        PosixHTTPTransaction::Kind::download, std::move(request), std::move(destination), std::move(block), m_running));
}

TCRefPtr<cpprestlib::HTTPTransaction> PosixHTTPClient::upload(TCRefPtr<cpprestlib::HTTPRequest> request,
                                                              TCRefPtr<cpplib::File> source, TCRefPtr<Block> block)
{
    return TCRefPtr<cpprestlib::HTTPTransaction>(new PosixHTTPTransaction(
        PosixHTTPTransaction::Kind::upload, std::move(request), std::move(source), std::move(block), m_running));
}

} // namespace platformlibposix

cpplib::TCRefPtr<cpprestlib::HTTPClient> cpprestlib::createHTTPClient()
{
    return cpplib::TCRefPtr<HTTPClient>(new platformlibposix::PosixHTTPClient);
}
