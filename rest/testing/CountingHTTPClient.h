#pragma once
#include "base/http/HTTPClient.h"

#include <atomic>
#include <memory>

namespace resttesting {

// The platform's HTTP client, counting the transfers under way: a test that lets a window go while
// its request is still out waits until that request has ended (its answer found nobody) instead of
// waiting for a while. Clients made with one counter share it.
class CountingHTTPClient : public cpprestlib::HTTPClient {
public:
    using Counter = std::shared_ptr<std::atomic<int>>;

    explicit CountingHTTPClient(Counter counter) : m_counter(std::move(counter)) {}
    static Counter newCounter() { return std::make_shared<std::atomic<int>>(0); }

    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                       cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                           cpplib::TCRefPtr<cpplib::File> destination,
                                                           cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                         cpplib::TCRefPtr<cpplib::File> source,
                                                         cpplib::TCRefPtr<Block> block) override;

private:
    cpplib::TCRefPtr<Block> counted(cpplib::TCRefPtr<Block> block);

    Counter m_counter;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> m_real = cpprestlib::createHTTPClient();
};

} // namespace resttesting
