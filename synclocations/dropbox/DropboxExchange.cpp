/*
 * Turns the HTTP layer's completion into a DropboxReply. startDropboxExchange wraps the caller's
 * function in a block and hands it to the general exchange code; that function later passes the
 * arguments it gets to readDropboxReply, which sorts them into success, a Dropbox error or a
 * transport failure.
 */
#include "synclocations/dropbox/DropboxExchange.h"

#include "base/QtStrings.h"
#include "base/UnicodeConversions.h"

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

class FunctionReplyBlock : public HTTPClient::Block {
public:
    explicit FunctionReplyBlock(DropboxExchangeDone done) : m_done(std::move(done)) {}
    void invoke(HTTPClient::Args args) override
    {
        // Taken out before the call, so a second invoke finds nothing to run. The explicit null is
        // needed because a moved-from std::function has no specified content.
        DropboxExchangeDone done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done(std::move(args));
    }

private:
    DropboxExchangeDone m_done;
};

QByteArray utf8Of(const std::wstring& text)
{
    return QByteArray::fromStdString(wideToUtf8String(text.c_str(), int(text.size())));
}

} // namespace

DropboxReply transportFailure(const QString& reason)
{
    DropboxRequestFailure failure;
    failure.transportError =
        ErrorObject(QStringLiteral("NSURLErrorDomain"), -1, {{ErrorObject::localizedDescriptionKey, reason}});
    return {failure, {}, {}};
}

DropboxReply readDropboxReply(const HTTPClient::Args& args)
{
    const TCRefPtr<HTTPResponse> response = args ? args->getResponse() : nullptr;
    // Missing arguments, a missing response and a response with status 0 all count as no answer;
    // only the last can supply its own reason text.
    const uint32_t status = response ? response->getStatusCode() : 0;
    if (status == 0) {
        const QString reason = response ? wideToQString(response->getStatusText().c_str()) : QString();
        return transportFailure(reason.isEmpty() ? QStringLiteral("Error receiving response") : reason);
    }
    QByteArray body;
    // Arguments of another type make the cast null, and the body then stays empty.
    if (const auto* request = dynamic_cast<const HTTPClient::RequestCompletionArgs*>(args.get()))
        body =
            QByteArray(reinterpret_cast<const char*>(request->getBody().data()), qsizetype(request->getBody().size()));
    if (status != 200) {
        DropboxRequestFailure failure;
        // The status is kept beside the parsed error, so a 409 and a 401 can be told apart even
        // when the body is unreadable.
        failure.status = int(status);
        failure.answer = readDropboxError(body);
        return {failure, body, {}};
    }
    return {std::nullopt, body, utf8Of(response->getHeader(L"Dropbox-API-Result"))};
}

bool startDropboxExchange(HTTPClient& client, TCRefPtr<HTTPRequest> request, Transfer transfer,
                          TCRefPtr<cpplib::File> file, DropboxExchangeDone done, TCRefPtr<HTTPTransaction>& transaction)
{
    return startExchange(client, std::move(request), new FunctionReplyBlock(std::move(done)), transfer, std::move(file),
                         transaction);
}
