/*
 * Passes the first transactions to the real client and, from the configured one on, hands out
 * transactions whose start() answers false. send, download and upload share one count, which
 * pass() advances.
 */
#include "rest/testing/StartFailingHTTPClient.h"

namespace resttesting {

namespace {

class RefusingTransaction : public cpprestlib::HTTPTransaction {
public:
    bool start() override { return false; }
    bool cancel() override { return false; }
    bool isRunning() override { return false; }
    bool isCompleted() override { return false; }
};

} // namespace

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
StartFailingHTTPClient::pass(cpplib::TCRefPtr<cpprestlib::HTTPTransaction> real)
{
    // With m_failFrom 2 the first call makes the count 1 and returns the real transaction, and the
    // second makes it 2 and is refused.
    if (++m_count < m_failFrom)
        return real;
    return new RefusingTransaction; // the request never reaches the network
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
StartFailingHTTPClient::send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request, cpplib::TCRefPtr<Block> block)
{
    // This must agree with the test in pass(), which counts afterwards; otherwise the null given
    // here would be returned as the transaction.
    return pass(m_count + 1 < m_failFrom ? m_real->send(std::move(request), std::move(block)) : nullptr);
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
StartFailingHTTPClient::download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                 cpplib::TCRefPtr<cpplib::File> destination, cpplib::TCRefPtr<Block> block)
{
    return pass(m_count + 1 < m_failFrom
                    ? m_real->download(std::move(request), std::move(destination), std::move(block))
                    : nullptr);
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
StartFailingHTTPClient::upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request, cpplib::TCRefPtr<cpplib::File> source,
                               cpplib::TCRefPtr<Block> block)
{
    return pass(m_count + 1 < m_failFrom ? m_real->upload(std::move(request), std::move(source), std::move(block))
                                         : nullptr);
}

} // namespace resttesting
