#pragma once
#include <chrono>
#include <string>

namespace fillgatetesting {

// A plain client socket to 127.0.0.1:port that sends bytes and reads the exact answer.
class FillgateClient {
public:
    explicit FillgateClient(int port);
    FillgateClient(const FillgateClient&) = delete;
    FillgateClient& operator=(const FillgateClient&) = delete;
    ~FillgateClient();

    bool connected() const { return m_socket >= 0; }
    void send(const std::string& bytes);
    // Ends the request stream; the server sees the end of it.
    void closeWriting();
    // Header and body, read up to the end of the body that Content-Length announces (the server's
    // close follows a second later); whatever arrived when the server closed before that.
    std::string readAnswer(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything until the server closes or the limit passes; empty when it sent nothing.
    std::string readUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True once the server has closed the connection.
    bool closedByPeer() const { return m_closedByPeer; }
    void close();

private:
    bool receiveSome(std::string& into, std::chrono::steady_clock::time_point deadline);

    int m_socket = -1;
    bool m_closedByPeer = false;
};

// A request as a browser sends it: the request line, "Host" naming 127.0.0.1 and the port, the
// other header lines (each with its CR LF) and the empty line.
std::string requestHead(int port, const std::string& requestLine, const std::string& otherHeaders = "");

// Sends one request and returns the answer.
std::string request(int port, const std::string& requestLine, const std::string& otherHeaders = "");

// The exact answer the server gives for a body of the type and cache policy.
std::string expectedAnswer(const std::string& contentType, const std::string& cacheControl, const std::string& body);

} // namespace fillgatetesting
