#pragma once
#include "base/http/HTTPClient.h"

namespace resttesting {

// The platform's HTTP client, except that the transactions from the Nth on (counting from 1)
// refuse to start, as a client that cannot reach the network at all would. Those never complete.
class StartFailingHTTPClient : public cpprestlib::HTTPClient {
public:
    explicit StartFailingHTTPClient(int failFrom) : m_failFrom(failFrom) {}

    int transactions() const { return m_count; }

    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                       cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                           cpplib::TCRefPtr<cpplib::File> destination,
                                                           cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                         cpplib::TCRefPtr<cpplib::File> source,
                                                         cpplib::TCRefPtr<Block> block) override;

private:
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> pass(cpplib::TCRefPtr<cpprestlib::HTTPTransaction> real);

    int m_failFrom;
    int m_count = 0;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> m_real = cpprestlib::createHTTPClient();
};

} // namespace resttesting
