/*
 * Names method codes and gives each new request its Host header.
 */
#include "base/http/HTTPRequest.h"

namespace cpprestlib {

const char* httpMethodName(uint32_t method)
{
    // Ordered as the codes of HTTPMethod: 2 gives "POST", 7 gives null.
    static const char* const names[] = {"GET", "PUT", "POST", "HEAD", "DELETE", "PATCH", "OPTIONS"};
    return method < sizeof names / sizeof names[0] ? names[method] : nullptr;
}

HTTPRequest::HTTPRequest(uint32_t method, cpplib::TCRefPtr<HTTPUrl> url) : HTTPMessage(std::move(url)), m_method(method)
{
    // Without a URL the header is still added, but empty.
    std::wstring host = getUrl() ? getUrl()->getHost() : std::wstring();
    addHeader(L"Host", host.c_str());
}

} // namespace cpprestlib
