#pragma once
#include "base/ByteBuffer.h"
#include "base/http/HTTPMessage.h"

#include <cstdint>

namespace cpprestlib {

// Method codes as requests carry them (HTTPMethod::POST, or the plain number).
enum HTTPMethod : uint32_t { GET = 0, PUT = 1, POST = 2, HEAD = 3, DELETE = 4, PATCH = 5, OPTIONS = 6 };

// The method's name on the wire, or null for a code that names no method.
const char* httpMethodName(uint32_t method);

class HTTPRequest : public HTTPMessage {
public:
    // Adds the header "Host" with the URL's host.
    HTTPRequest(uint32_t method, cpplib::TCRefPtr<HTTPUrl> url);

    uint32_t getMethod() const { return m_method; }
    void setBody(const ByteBuffer& body) { m_body = body; }
    const ByteBuffer& getBody() const { return m_body; }

private:
    uint32_t m_method;
    ByteBuffer m_body;
};

} // namespace cpprestlib
