/*
 * Holds the small steps that cloud requests share for putting an HTTP exchange together: building
 * a request from a server's URL, giving it a JSON body, starting it, and choosing the text of a
 * failure.
 */
#include "rest/CloudExchange.h"

#include "base/UnicodeConversions.h"

namespace cpprestlib {

bool startExchange(HTTPClient& client, cpplib::TCRefPtr<HTTPRequest> request, cpplib::TCRefPtr<HTTPClient::Block> block,
                   Transfer transfer, cpplib::TCRefPtr<cpplib::File> file,
                   cpplib::TCRefPtr<HTTPTransaction>& transaction)
{
    // Request builders answer an empty reference for a URL they cannot use, so callers may pass
    // their result on unchecked and get false here.
    if (!request)
        return false;
    switch (transfer) {
    case Transfer::Send: transaction = client.send(std::move(request), std::move(block)); break;
    case Transfer::Upload: transaction = client.upload(std::move(request), std::move(file), std::move(block)); break;
    case Transfer::Download:
        transaction = client.download(std::move(request), std::move(file), std::move(block));
        break;
    }
    // The transaction is stored in the caller's reference before it starts, replacing that of the
    // previous exchange.
    return transaction && transaction->start();
}

cpplib::TCRefPtr<HTTPRequest> verbatimRequest(uint32_t method, const std::wstring& url)
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parseVerbatim(url.c_str());
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    return new HTTPRequest(method, parsed);
}

const wchar_t* withDefaultText(bool success, const wchar_t* message, const wchar_t* defaultText)
{
    // Returns one of the two pointers without copying, so the chosen text must outlive its use. A
    // success keeps its message even when that is null.
    return !success && (!message || !*message) ? defaultText : message;
}

void setJsonBody(HTTPRequest& request, const Value& body)
{
    request.setHeader(L"Content-Type", L"application/json; charset=UTF-8");
    const std::wstring text = body.toJSON();
    const std::string bytes = wideToUtf8String(text.c_str(), int(text.size()));
    request.setBody(ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
}

} // namespace cpprestlib
