#include "rest/RealValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cpprestlib {

cpplib::TCRefPtr<Value> RealValue::create(double value) { return cpplib::TCRefPtr<Value>(new RealValue(value)); }

std::wstring RealValue::getString() const
{
    std::wstring text;
    appendDecimals(text);
    return text;
}

void RealValue::appendDecimals(std::wstring& out) const
{
    // "%.2f" without the process locale (a decimal comma would break JSON) and without a
    // length cut: the largest doubles need a little over 300 characters.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, m_value, std::chars_format::fixed, 2).ptr;
    out.append(text, end);
}

int64_t RealValue::getNumber() const
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (std::isnan(m_value))
        return 0;
    if (m_value >= twoTo63)
        return std::numeric_limits<int64_t>::max();
    if (m_value < -twoTo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(m_value);
}

ByteBuffer RealValue::getData() const { return ByteBuffer(reinterpret_cast<const uint8_t*>(&m_value), sizeof m_value); }

void RealValue::appendJSON(std::wstring& out) const
{
    if (std::isfinite(m_value))
        appendDecimals(out);
    else
        out += L"null";
}

} // namespace cpprestlib
