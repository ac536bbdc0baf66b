#pragma once
#include "base/http/HTTPClient.h"

#include <memory>

namespace platformlibposix {

class PosixHTTPTransaction;
class PosixTransferRegistry;

// The HTTP client over QtNetwork. Each thread sends through its own QNetworkAccessManager, so a
// request's answer arrives on the event loop of the thread that made the request. Requests run
// ephemeral: no cookies, cache or stored credentials; redirects are handed to the caller.
class PosixHTTPClient : public cpprestlib::HTTPClient {
public:
    PosixHTTPClient();
    // Cancels the requests still running; each still completes once, with status 0.
    ~PosixHTTPClient() override;

    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                       cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                           cpplib::TCRefPtr<cpplib::File> destination,
                                                           cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                         cpplib::TCRefPtr<cpplib::File> source,
                                                         cpplib::TCRefPtr<Block> block) override;

private:
    std::shared_ptr<PosixTransferRegistry> m_running;
};

} // namespace platformlibposix
