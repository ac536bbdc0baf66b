/*
 * Sends one JSON body by HTTP POST and turns the outcome into a delivery status with an optional
 * error. NightjarPostJSONData puts the state of the request into a shared Post, builds the request
 * and starts the time-out timer and then the transaction. PostCompletion receives the end of the
 * transaction, classifies it and calls the caller's completion. Ownership of the Post ties these
 * together: the completion block holds it strongly, the timer's handler weakly.
 * NightjarPostOperation wraps the same call for a queue.
 */
#include "crashreport/delivery/NightjarPostJSONData.h"

#include "base/http/HTTPClient.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "walletcrypto/Sha1.h"

#include <QDateTime>
#include <QTimer>

#include <memory>

namespace {

using cpprestlib::HTTPClient;

// The standard reason phrases, for the error text of an unacceptable status.
QString reasonPhrase(uint32_t status)
{
    static const std::pair<uint32_t, const char*> phrases[] = {{100, "continue"},
                                                               {101, "switching protocols"},
                                                               {200, "ok"},
                                                               {201, "created"},
                                                               {202, "accepted"},
                                                               {204, "no content"},
                                                               {300, "multiple choices"},
                                                               {301, "moved permanently"},
                                                               {302, "found"},
                                                               {303, "see other"},
                                                               {304, "not modified"},
                                                               {307, "temporary redirect"},
                                                               {308, "permanent redirect"},
                                                               {400, "bad request"},
                                                               {401, "unauthorized"},
                                                               {402, "payment required"},
                                                               {403, "forbidden"},
                                                               {404, "not found"},
                                                               {405, "method not allowed"},
                                                               {406, "not acceptable"},
                                                               {407, "proxy authentication required"},
                                                               {408, "request timeout"},
                                                               {409, "conflict"},
                                                               {410, "gone"},
                                                               {411, "length required"},
                                                               {412, "precondition failed"},
                                                               {413, "payload too large"},
                                                               {414, "uri too long"},
                                                               {415, "unsupported media type"},
                                                               {422, "unprocessable entity"},
                                                               {429, "too many requests"},
                                                               {500, "internal server error"},
                                                               {501, "not implemented"},
                                                               {502, "bad gateway"},
                                                               {503, "service unavailable"},
                                                               {504, "gateway timeout"},
                                                               {505, "http version not supported"}};
    for (const auto& [code, phrase] : phrases) {
        if (code == status)
            return QLatin1String(phrase);
    }
    // Codes outside the table fall back to their class, tested from the highest down so that the
    // first match is the right one: 418 is below 500 but at least 400 and gives "client error",
    // while 599 gives "server error".
    if (status >= 500)
        return QStringLiteral("server error");
    if (status >= 400)
        return QStringLiteral("client error");
    if (status >= 300)
        return QStringLiteral("redirected");
    if (status >= 200)
        return QStringLiteral("success");
    return QStringLiteral("informational");
}

// Code 1 marks an answer with an unacceptable status, code 0 the absence of an answer.
ErrorObject apiClientError(qint64 code, const QString& description, const QString& url)
{
    return ErrorObject(NightjarApiClientErrorDomain, code,
                       {{ErrorObject::localizedDescriptionKey, description}, {NightjarErrorFailingURLKey, url}});
}

// One POST in flight: holds the client, the transaction and the time-out timer until the completion.
struct Post {
    cpplib::TCRefPtr<HTTPClient> client;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> transaction;
    std::unique_ptr<QTimer> timer;
    // Tells a time-out from other transport failures, since both are handled under status 0.
    bool timedOut = false;
    QString url;
    std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion;
};

class PostCompletion : public HTTPClient::Block {
public:
    explicit PostCompletion(std::shared_ptr<Post> post) : m_post(std::move(post)) {}

    void invoke(HTTPClient::Args args) override
    {
        // Taking the pointer out of the block makes a repeated call return at the check below. It
        // also gives up the block's share of the Post, which itself owns the transaction.
        std::shared_ptr<Post> post = std::move(m_post);
        if (!post)
            return;
        // With the timer destroyed first, the time-out can no longer cancel a transaction that has
        // already ended.
        post->timer.reset();
        const uint32_t status = args->getResponse()->getStatusCode();
        NightjarDeliveryStatus result = NightjarDeliveryStatusFailed;
        NightjarOptionalError error;
        if (status >= 200 && status < 300) {
            result = NightjarDeliveryStatusDelivered;
        } else if (status != 0) {
            error = apiClientError(1,
                                   QStringLiteral("Request failed: unacceptable status code %1 (%2)")
                                       .arg(status)
                                       .arg(reasonPhrase(status)),
                                   post->url);
            // These four 4xx codes stay Failed so that the caller may try again. 404 is in the
            // range and not among them, so it becomes Undeliverable; 429 is among them, and 302
            // and 503 lie outside the range, so these three are Failed.
            const bool retryable = status == 402 || status == 407 || status == 408 || status == 429;
            result = status >= 400 && status < 500 && !retryable ? NightjarDeliveryStatusUndeliverable
                                                                 : NightjarDeliveryStatusFailed;
        } else if (post->timedOut) {
            error = apiClientError(0, QStringLiteral("Request failed: no response was received"), post->url);
        } else {
            // Status 0 without the time-out flag is a failure below HTTP, described by the
            // client's own status text.
            error = ErrorObject(
                QStringLiteral("NSURLErrorDomain"), -1,
                {{ErrorObject::localizedDescriptionKey, QString::fromStdWString(args->getResponse()->getStatusText())},
                 {NightjarErrorFailingURLKey, post->url}});
        }
        // Moved to a local so that what the caller's function captured is released when this
        // method returns, not with the Post, which lives until a later turn of the event loop.
        std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion = std::move(post->completion);
        // The client and transaction are released once the completion has returned.
        QTimer::singleShot(0, [post] {});
        completion(result, error);
    }

private:
    std::shared_ptr<Post> m_post;
};

} // namespace

// Hashes the bytes as they are sent, so the body must be final by then. The 20-byte digest becomes
// 40 hexadecimal digits, which with the five characters of the prefix makes 45; an empty body
// still yields a full digest.
QString NightjarIntegrityHeaderValue(const QByteArray& body)
{
    Sha1Context context;
    sha1Init(context);
    sha1Update(context, body.constData(), uint32_t(body.size()));
    uint8_t digest[kSha1DigestSize];
    sha1Final(context, digest);
    return QStringLiteral("sha1 ") +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), kSha1DigestSize).toHex());
}

void NightjarPostJSONData(const QByteArray& body, const NightjarHeaders& headers, const QString& url,
                          std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion,
                          std::chrono::milliseconds timeout)
{
    auto post = std::make_shared<Post>();
    post->url = url;
    post->completion = std::move(completion);
    const cpplib::TCRefPtr<cpprestlib::HTTPUrl> parsed = cpprestlib::HTTPUrl::parse(url.toStdWString().c_str());
    // An address that does not parse is reported as if no answer had come. The zero timer defers
    // the completion to the event loop, so that it does not run inside this call, and its handler
    // keeps the Post alive until then.
    if (!parsed) {
        QTimer::singleShot(0, [post] {
            post->completion(NightjarDeliveryStatusFailed,
                             apiClientError(0, QStringLiteral("Request failed: no response was received"), post->url));
        });
        return;
    }
    cpplib::TCRefPtr<cpprestlib::HTTPRequest> request(new cpprestlib::HTTPRequest(cpprestlib::POST, parsed));
    NightjarHeaders all{
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("Nightjar-Integrity"), NightjarIntegrityHeaderValue(body)},
        {QStringLiteral("Nightjar-Sent-At"), NightjarRFC3339DateTool::stringFromDate(QDateTime::currentDateTimeUtc())}};
    // The caller's headers are set last, so one named like a standard header, such as
    // Content-Type, takes its place.
    all.insert(all.end(), headers.begin(), headers.end());
    for (const auto& [name, value] : all)
        request->setHeader(name.toStdWString().c_str(), value.toStdWString().c_str());
    request->setBody(ByteBuffer(reinterpret_cast<const uint8_t*>(body.constData()), uint32_t(body.size())));

    post->client = cpprestlib::createHTTPClient();
    post->transaction = post->client->send(request, cpplib::TCRefPtr<HTTPClient::Block>(new PostCompletion(post)));
    post->timer = std::make_unique<QTimer>();
    post->timer->setSingleShot(true);
    // The Post owns the timer and the timer's connection owns the handler, so a strong pointer
    // here would let the Post keep itself alive.
    std::weak_ptr<Post> weak = post;
    QObject::connect(post->timer.get(), &QTimer::timeout, [weak] {
        if (std::shared_ptr<Post> running = weak.lock()) {
            // Set before cancelling, so that the completion finds the flag even if cancel invokes
            // it directly.
            running->timedOut = true;
            running->transaction->cancel();
        }
    });
    post->timer->start(timeout);
    // Started last, because the completion resets the timer and reads the Post, so both must be in
    // place before it can arrive.
    post->transaction->start();
}

NightjarPostOperation::NightjarPostOperation(
    QByteArray body, NightjarHeaders headers, QString url,
    std::function<void(NightjarDeliveryStatus, NightjarOptionalError)> completion)
    : m_body(std::move(body)), m_headers(std::move(headers)), m_url(std::move(url)), m_completion(std::move(completion))
{}

// The handler uses this without owning it, so the operation must stay alive until finish is
// called. An address that does not parse also ends in the completion, so finish is reached in that
// case too.
void NightjarPostOperation::start(std::function<void()> finish)
{
    NightjarPostJSONData(m_body, m_headers, m_url,
                         [this, finish](NightjarDeliveryStatus status, NightjarOptionalError error) {
                             // The caller's completion is optional and runs before finish, so its
                             // work is done before the queue is told to move on.
                             if (m_completion)
                                 m_completion(status, error);
                             finish();
                         });
}
