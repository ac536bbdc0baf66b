/*
 * Drives NightjarPostJSONData against a local fake service and checks the request it sends and the
 * status and error it reports. The post helper makes the asynchronous call look synchronous by
 * running events until the completion has come, then hands back what it received. The tests cover
 * the headers, how HTTP status codes map to delivery results, a refused connection and a service
 * that does not answer in time.
 */
#include "crashreport/delivery/NightjarPostJSONData.h"

#include "crashreport/tests/DeliveryTestKit.h"

#include <QRegularExpression>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using crashreporttest::FakeService;
using kestrintesting::runEventsUntil;

// The status starts as delivered, so it means something only once done is true.
struct Outcome {
    bool done = false;
    NightjarDeliveryStatus status = NightjarDeliveryStatusDelivered;
    NightjarOptionalError error;
};

Outcome post(const QString& url, const QByteArray& body = "{}", const NightjarHeaders& headers = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(15))
{
    kestrintesting::ensureQtApplication();
    Outcome outcome;
    NightjarPostJSONData(
        body, headers, url,
        [&outcome](NightjarDeliveryStatus status, NightjarOptionalError error) {
            outcome = {true, status, std::move(error)};
        },
        timeout);
    // A caller may rely on the completion coming later, from the event loop; nothing arrives until
    // events are run below.
    EXPECT_FALSE(outcome.done); // never inside the call
    EXPECT_TRUE(runEventsUntil([&] { return outcome.done; }));
    return outcome;
}

// Computes the digest with OpenSSL, apart from the code under test, as the lower-case hex that the
// integrity header carries after "sha1 ".
QString opensslSha1(const std::string& body)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toHex());
}

TEST(PostJSONData, HeadersAndBody)
{
    FakeService service;
    const QByteArray body = R"({"apiKey":"k","events":[]})";
    const Outcome outcome =
        post(service.url("/notify"), body, {{"Nightjar-Api-Key", "k"}, {"Nightjar-Payload-Version", "4.0"}});
    EXPECT_EQ(outcome.status, NightjarDeliveryStatusDelivered);
    EXPECT_FALSE(outcome.error);
    const auto requests = service.requests();
    // Must stop the test when it fails, since the next line takes the first element.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, body.toStdString());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Hashes the body as the service received it, so the header is checked against the bytes that
    // really travelled.
    EXPECT_EQ(QString::fromStdString(request.header("Nightjar-Integrity")), "sha1 " + opensslSha1(request.body));
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(QString::fromStdString(request.header("Nightjar-Sent-At")))
                    .hasMatch())
        << request.header("Nightjar-Sent-At");
    EXPECT_EQ(request.header("Nightjar-Api-Key"), "k");
    EXPECT_EQ(request.header("Nightjar-Payload-Version"), "4.0");
}

TEST(PostJSONData, StatusTable)
{
    // One HTTP status with the result it must lead to.
    struct Row {
        int status;
        NightjarDeliveryStatus expected;
        const char* description; // of the error, none when delivered
    };
    // A 4xx status does not settle the matter: 400 and 404 are undeliverable, while 402, 407, 408
    // and 429 count as failed, like 302 and 500. The rows 200 and 299 mark the two ends of the
    // delivered range.
    const Row rows[] = {
        {200, NightjarDeliveryStatusDelivered, nullptr},
        {299, NightjarDeliveryStatusDelivered, nullptr},
        {400, NightjarDeliveryStatusUndeliverable, "Request failed: unacceptable status code 400 (bad request)"},
        {404, NightjarDeliveryStatusUndeliverable, "Request failed: unacceptable status code 404 (not found)"},
        {402, NightjarDeliveryStatusFailed, "Request failed: unacceptable status code 402 (payment required)"},
        {407, NightjarDeliveryStatusFailed,
         "Request failed: unacceptable status code 407 (proxy authentication required)"},
        {408, NightjarDeliveryStatusFailed, "Request failed: unacceptable status code 408 (request timeout)"},
        {429, NightjarDeliveryStatusFailed, "Request failed: unacceptable status code 429 (too many requests)"},
        {302, NightjarDeliveryStatusFailed, "Request failed: unacceptable status code 302 (found)"},
        {500, NightjarDeliveryStatusFailed, "Request failed: unacceptable status code 500 (internal server error)"},
    };
    FakeService service;
    for (const Row& row : rows) {
        service.script({row.status});
        const Outcome outcome = post(service.url("/notify"));
        EXPECT_EQ(outcome.status, row.expected) << row.status;
        if (!row.description) {
            EXPECT_FALSE(outcome.error) << row.status;
            continue;
        }
        ASSERT_TRUE(outcome.error) << row.status;
        EXPECT_EQ(outcome.error->domain(), "NightjarApiClientErrorDomain");
        // Code 1 stands for an unacceptable status; the time-out test below expects code 0 in the
        // same domain.
        EXPECT_EQ(outcome.error->code(), 1);
        EXPECT_EQ(outcome.error->localizedDescription(), row.description);
        EXPECT_EQ(outcome.error->userInfo().value(NightjarErrorFailingURLKey), service.url("/notify"));
    }
}

// Finds a port on which nothing listens: the kernel assigns a free one to a socket that never
// calls listen, and closing the socket gives it up again.
int closedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0, which asks bind for any free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The chosen port is known only after bind; getsockname writes it into address, in network
    // byte order.
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST(PostJSONData, ARefusedConnectionFailsWithTheTransportError)
{
    const Outcome outcome = post(QString("http://127.0.0.1:%1/notify").arg(closedPort()));
    EXPECT_EQ(outcome.status, NightjarDeliveryStatusFailed);
    ASSERT_TRUE(outcome.error);
    // The error must come from the transport below, not from the client's own domain, which is
    // kept for answers that are bad or missing.
    EXPECT_NE(outcome.error->domain(), "NightjarApiClientErrorDomain");
    EXPECT_FALSE(outcome.error->localizedDescription().isEmpty());
}

TEST(PostJSONData, NoAnswerWithinTheTimeOutIsNoResponse)
{
    FakeService service;
    // Keeps the service from answering, so that only the time-out of 300 ms can end the request.
    service.hold();
    const Outcome outcome = post(service.url("/notify"), "{}", {}, std::chrono::milliseconds(300));
    // Let go before the checks, because a failing ASSERT returns at once and would skip this call.
    service.release();
    EXPECT_EQ(outcome.status, NightjarDeliveryStatusFailed);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), "NightjarApiClientErrorDomain");
    // Code 0 tells a missing answer from an answer with a bad status, which has code 1.
    EXPECT_EQ(outcome.error->code(), 0);
    EXPECT_EQ(outcome.error->localizedDescription(), "Request failed: no response was received");
}

} // namespace
