/*
 * Keeps an integer as 64 bits plus a flag that tells whether they are read as signed or unsigned.
 */
#include "rest/NumberValue.h"

#include <charconv>
#include <limits>

namespace cpprestlib {

cpplib::TCRefPtr<Value> NumberValue::create(int64_t value)
{
    return cpplib::TCRefPtr<Value>(new NumberValue(value, false));
}

cpplib::TCRefPtr<Value> NumberValue::createUnsigned(uint64_t value)
{
    return cpplib::TCRefPtr<Value>(new NumberValue(int64_t(value), true));
}

int64_t NumberValue::getNumber() const
{
    // An unsigned value from 2^63 up is stored as a negative one; it is clamped to the largest
    // signed value.
    if (m_unsigned && m_value < 0)
        return std::numeric_limits<int64_t>::max();
    return m_value;
}

double NumberValue::getReal() const
{
    return m_unsigned ? static_cast<double>(uint64_t(m_value)) : static_cast<double>(m_value);
}

std::wstring NumberValue::getString() const
{
    std::wstring text;
    appendJSON(text);
    return text;
}

void NumberValue::writeJSON(JSONTextSink& out) const
{
    // to_chars handles the most negative value, which has no positive counterpart.
    char digits[24];
    // The longest results take 20 characters, so the buffer is large enough. No NUL is written;
    // the end pointer bounds the text.
    const auto end = m_unsigned ? std::to_chars(digits, digits + sizeof digits, uint64_t(m_value)).ptr
                                : std::to_chars(digits, digits + sizeof digits, m_value).ptr;
    out.put(digits, end);
}

ByteBuffer NumberValue::getData() const
{
    // The eight stored bytes in the machine's order, without the flag.
    return ByteBuffer(reinterpret_cast<const uint8_t*>(&m_value), sizeof m_value);
}

} // namespace cpprestlib
