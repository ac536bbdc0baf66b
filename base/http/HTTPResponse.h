#pragma once
#include "base/http/HTTPMessage.h"

#include <cstdint>
#include <string>

namespace cpprestlib {

// Status 0 stands for "no answer": the status text then says why.
class HTTPResponse : public HTTPMessage {
public:
    // A null status text is stored as empty.
    HTTPResponse(cpplib::TCRefPtr<HTTPUrl> url, uint32_t statusCode, const wchar_t* statusText)
        : HTTPMessage(std::move(url)), m_statusCode(statusCode), m_statusText(statusText ? statusText : L"")
    {}

    uint32_t getStatusCode() const { return m_statusCode; }
    std::wstring getStatusText() const { return m_statusText; }

private:
    uint32_t m_statusCode;
    std::wstring m_statusText;
};

} // namespace cpprestlib
