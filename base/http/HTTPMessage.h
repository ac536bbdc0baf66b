#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/HTTPUrl.h"

#include <map>
#include <string>

namespace cpprestlib {

// The URL and headers of a request or response. Header names are matched exactly, case
// included, and iterated in name order. Header values may carry credentials ("Authorization"):
// they are wiped when replaced and with the message.
class HTTPMessage : public cpplib::CRefCount {
public:
    using HeaderMap = std::map<std::wstring, std::wstring>;

    explicit HTTPMessage(cpplib::TCRefPtr<HTTPUrl> url) : m_url(std::move(url)) {}
    ~HTTPMessage() override;

    cpplib::TCRefPtr<HTTPUrl> getUrl() const { return m_url; }

    // The value, or an empty text when the name is absent.
    std::wstring getHeader(const wchar_t* name) const;
    // Inserts the header or replaces its value.
    void setHeader(const wchar_t* name, const wchar_t* value);
    // Inserts the header, or appends ", " and the value to an existing one.
    void addHeader(const wchar_t* name, const wchar_t* value);

    HeaderMap::const_iterator headersBegin() const { return m_headers.begin(); }
    HeaderMap::const_iterator headersEnd() const { return m_headers.end(); }

private:
    cpplib::TCRefPtr<HTTPUrl> m_url;
    HeaderMap m_headers;
};

} // namespace cpprestlib
