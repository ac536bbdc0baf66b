/*
 * Percent-encodes form values and joins them into the body of a token request, then turns that
 * body into a POST. FormBody keeps the pairs in call order: add passes its value through
 * formEncode, addEncoded appends it as it stands. The strings used on the way are wiped, so the
 * body's growth is done by hand.
 */
#include "rest/OAuthForm.h"

#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"

namespace cpprestlib {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void wipe(std::string& text) { cpplib::secureWipe(text.data(), text.capacity()); }
void wipe(std::wstring& text) { cpplib::secureWipe(text.data(), text.capacity() * sizeof(wchar_t)); }

} // namespace

std::wstring formEncode(const std::wstring& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string bytes = wideToUtf8String(value.c_str(), int(value.size()));
    std::wstring encoded;
    // Three characters per byte is the worst case, so the loop never reallocates and leaves no
    // partial copy behind.
    encoded.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if (isUnreserved(c)) {
            encoded += wchar_t(c);
        } else {
            // "é" is the UTF-8 bytes C3 A9 and becomes "%C3%A9": for 0xC3 the high half 12 picks
            // 'C' and the low half 3 picks '3'.
            encoded += L'%';
            encoded += wchar_t(hex[c >> 4]);
            encoded += wchar_t(hex[c & 0x0F]);
        }
    }
    wipe(bytes);
    return encoded;
}

FormBody::~FormBody() { wipe(m_text); }

void FormBody::add(const wchar_t* name, const std::wstring& value)
{
    std::wstring encoded = formEncode(value);
    addEncoded(name, encoded);
    wipe(encoded);
}

void FormBody::addEncoded(const wchar_t* name, const std::wstring& value)
{
    // The 2 counts '&' and '='. On an empty body, "scope" with "a%20b" needs 12, so 24 are
    // reserved.
    const size_t needed = m_text.size() + 2 + std::char_traits<wchar_t>::length(name) + value.size();
    if (needed > m_text.capacity()) { // grow by hand so that no copy of the secrets is left behind
        std::wstring larger;
        larger.reserve(needed * 2);
        larger = m_text;
        // Wiped before the swap, because `larger` then owns the old buffer and frees it at the end
        // of the block.
        wipe(m_text);
        m_text.swap(larger);
    }
    if (!m_text.empty())
        m_text += L'&';
    m_text += name;
    m_text += L'=';
    m_text += value;
}

cpplib::TCRefPtr<HTTPRequest> makeFormRequest(cpplib::TCRefPtr<HTTPUrl> url, const FormBody& body)
{
    // A base that endpointUrl could not parse arrives here as a null URL and gives a null request.
    if (!url)
        return nullptr;
    cpplib::TCRefPtr<HTTPRequest> request = new HTTPRequest(HTTPMethod::POST, url);
    request->setHeader(L"Content-Type", L"application/x-www-form-urlencoded");
    std::string bytes = wideToUtf8String(body.text().c_str(), int(body.text().size()));
    request->setBody(ByteBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
    wipe(bytes);
    return request;
}

cpplib::TCRefPtr<HTTPUrl> endpointUrl(const std::wstring& base, const std::wstring& path, const std::wstring& query)
{
    const cpplib::TCRefPtr<HTTPUrl> parsed = HTTPUrl::parse(base.c_str());
    if (!parsed || parsed->getHost().empty())
        return nullptr;
    return new HTTPUrl(parsed->isHttps(), parsed->getHost().c_str(), path.c_str(), query.c_str(), nullptr);
}

} // namespace cpprestlib
