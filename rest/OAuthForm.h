#pragma once
#include "base/ByteBuffer.h"
#include "base/TCRefPtr.h"
#include "base/http/HTTPRequest.h"
#include "base/http/HTTPUrl.h"

#include <string>

namespace cpprestlib {

// The value percent-encoded for a form body: UTF-8, every byte outside RFC 3986's unreserved
// characters as "%XX" (upper-case hex), a blank as "%20".
std::wstring formEncode(const std::wstring& value);

// An "application/x-www-form-urlencoded" body of a token request, built in order; it holds
// secrets and is wiped when freed.
class FormBody {
public:
    FormBody() = default;
    FormBody(const FormBody&) = delete;
    FormBody& operator=(const FormBody&) = delete;
    ~FormBody();

    // name=value with the value encoded.
    void add(const wchar_t* name, const std::wstring& value);
    // name=value as given: a value that arrived already encoded (the authorization code).
    void addEncoded(const wchar_t* name, const std::wstring& value);
    const std::wstring& text() const { return m_text; }

private:
    std::wstring m_text;
};

// A POST of the body to the URL with "Content-Type: application/x-www-form-urlencoded".
cpplib::TCRefPtr<HTTPRequest> makeFormRequest(cpplib::TCRefPtr<HTTPUrl> url, const FormBody& body);

// The URL at `path` (with the query) on the host and scheme of a base such as
// "https://oauth2.googleapis.com"; empty when the base does not parse.
cpplib::TCRefPtr<HTTPUrl> endpointUrl(const std::wstring& base, const std::wstring& path,
                                      const std::wstring& query = std::wstring());

} // namespace cpprestlib
