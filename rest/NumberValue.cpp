#include "rest/NumberValue.h"

#include <charconv>

namespace cpprestlib {

cpplib::TCRefPtr<Value> NumberValue::create(int64_t value)
{
    return cpplib::TCRefPtr<Value>(new NumberValue(value));
}

std::wstring NumberValue::getString() const
{
    std::wstring text;
    appendJSON(text);
    return text;
}

void NumberValue::appendJSON(std::wstring& out) const
{
    // to_chars handles the most negative value, which has no positive counterpart.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, m_value).ptr;
    out.append(digits, end);
}

ByteBuffer NumberValue::getData() const
{
    return ByteBuffer(reinterpret_cast<const uint8_t*>(&m_value), sizeof m_value);
}

} // namespace cpprestlib
