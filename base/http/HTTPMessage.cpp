#include "base/http/HTTPMessage.h"

namespace cpprestlib {

std::wstring HTTPMessage::getHeader(const wchar_t* name) const
{
    auto it = m_headers.find(name ? name : L"");
    return it == m_headers.end() ? std::wstring() : it->second;
}

void HTTPMessage::setHeader(const wchar_t* name, const wchar_t* value)
{
    m_headers[name ? name : L""] = value ? value : L"";
}

void HTTPMessage::addHeader(const wchar_t* name, const wchar_t* value)
{
    auto [it, inserted] = m_headers.try_emplace(name ? name : L"", value ? value : L"");
    if (!inserted) {
        it->second += L", ";
        it->second += value ? value : L"";
    }
}

} // namespace cpprestlib
