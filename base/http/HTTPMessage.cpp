/*
 * Stores headers by name, clearing a value's buffer when it is replaced and when the message goes.
 */
#include "base/http/HTTPMessage.h"

#include "base/SecureWipe.h"

namespace cpprestlib {

namespace {

// Covers the capacity, not just the length, since a shorter value can leave older characters
// beyond its end.
void wipe(std::wstring& value) { cpplib::secureWipe(value.data(), value.capacity() * sizeof(wchar_t)); }

} // namespace

HTTPMessage::~HTTPMessage()
{
    for (auto& [name, value] : m_headers)
        wipe(value);
}

std::wstring HTTPMessage::getHeader(const wchar_t* name) const
{
    auto it = m_headers.find(name ? name : L"");
    return it == m_headers.end() ? std::wstring() : it->second;
}

void HTTPMessage::setHeader(const wchar_t* name, const wchar_t* value)
{
    std::wstring& stored = m_headers[name ? name : L""];
    // Must precede the assignment, which may release the old buffer.
    wipe(stored);
    stored = value ? value : L"";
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
