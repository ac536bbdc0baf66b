#pragma once
#include "base/http/HTTPClient.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace kestrintesting {

// An HTTP client for tests of the code above it: it records every request that is started and
// answers each from a queue of scripted answers, in order. The completion arrives later on the
// event loop of the thread that started the request, as the platform's client does. A request
// with no answer left completes with status 0; a cancelled one with status 0 and
// "Operation canceled". Downloads write a 2xx answer's body into the destination file.
class ScriptedHTTPClient : public cpprestlib::HTTPClient {
public:
    struct Answer {
        uint32_t status = 200;
        std::string body;
        std::map<std::wstring, std::wstring> headers;
        std::wstring statusText = L"OK";
    };
    struct Sent {
        cpplib::TCRefPtr<cpprestlib::HTTPRequest> request;
        std::string uploaded; // the source file's content, for uploads
    };

    void enqueue(Answer answer) { m_answers.push_back(std::move(answer)); }
    void enqueue(uint32_t status, std::string body) { enqueue(Answer{status, std::move(body), {}, L""}); }
    // The requests started so far, in the order they started.
    const std::vector<Sent>& sent() const { return m_sent; }
    size_t answersLeft() const { return m_answers.size(); }

    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> send(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                       cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> download(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                           cpplib::TCRefPtr<cpplib::File> destination,
                                                           cpplib::TCRefPtr<Block> block) override;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> upload(cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                                         cpplib::TCRefPtr<cpplib::File> source,
                                                         cpplib::TCRefPtr<Block> block) override;

private:
    class Transaction;
    friend class Transaction;

    std::deque<Answer> m_answers;
    std::vector<Sent> m_sent;
};

} // namespace kestrintesting
