#include "rest/RealValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cpprestlib {

namespace {
// "%.2f" without the process locale (a decimal comma would break JSON) and without a length cut:
// the largest doubles need a little over 300 characters.
struct Decimals {
    explicit Decimals(double value)
        : end(std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr)
    {}
    char text[400];
    const char* end;
};
} // namespace

cpplib::TCRefPtr<Value> RealValue::create(double value) { return cpplib::TCRefPtr<Value>(new RealValue(value)); }

std::wstring RealValue::getString() const
{
    const Decimals decimals(m_value);
    return std::wstring(decimals.text, decimals.end);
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

void RealValue::writeJSON(JSONTextSink& out) const
{
    if (std::isfinite(m_value)) {
        const Decimals decimals(m_value);
        out.put(decimals.text, decimals.end);
    } else
        out.put(L"null");
}

} // namespace cpprestlib
