#include "rest/testing/CountingHTTPClient.h"

namespace resttesting {

namespace {

// Counts one transfer from its start until its completion was handed on, or until the transfer
// let the block go without completing (it never started, or was dropped).
class CountedBlock : public cpprestlib::HTTPClient::Block {
public:
    CountedBlock(cpplib::TCRefPtr<cpprestlib::HTTPClient::Block> inner, CountingHTTPClient::Counter counter)
        : m_inner(std::move(inner)), m_counter(std::move(counter))
    {
        ++*m_counter;
    }
    ~CountedBlock() override { end(); }

    void invoke(cpprestlib::HTTPClient::Args args) override
    {
        if (m_inner)
            m_inner->invoke(std::move(args));
        end();
    }

private:
    void end()
    {
        if (m_counter)
            --*m_counter;
        m_counter = nullptr;
    }

    cpplib::TCRefPtr<cpprestlib::HTTPClient::Block> m_inner;
    CountingHTTPClient::Counter m_counter;
};

} // namespace

cpplib::TCRefPtr<cpprestlib::HTTPClient::Block> CountingHTTPClient::counted(cpplib::TCRefPtr<Block> block)
{
    return new CountedBlock(std::move(block), m_counter);
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
CountingHTTPClient::send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request, cpplib::TCRefPtr<Block> block)
{
    return m_real->send(std::move(request), counted(std::move(block)));
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
CountingHTTPClient::download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                             cpplib::TCRefPtr<cpplib::File> destination, cpplib::TCRefPtr<Block> block)
{
    return m_real->download(std::move(request), std::move(destination), counted(std::move(block)));
}

cpplib::TCRefPtr<cpprestlib::HTTPTransaction>
CountingHTTPClient::upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request, cpplib::TCRefPtr<cpplib::File> source,
                           cpplib::TCRefPtr<Block> block)
{
    return m_real->upload(std::move(request), std::move(source), counted(std::move(block)));
}

} // namespace resttesting
