/*
 * Gives one flag in the form asked for: the text "1" or "0", a single byte 1 or 0, but the words
 * true and false in JSON.
 */
#include "rest/BooleanValue.h"

namespace cpprestlib {

cpplib::TCRefPtr<Value> BooleanValue::create(bool value) { return cpplib::TCRefPtr<Value>(new BooleanValue(value)); }

std::wstring BooleanValue::getString() const { return m_value ? L"1" : L"0"; }

ByteBuffer BooleanValue::getData() const
{
    const uint8_t byte = m_value ? 1 : 0;
    return ByteBuffer(&byte, 1);
}

void BooleanValue::writeJSON(JSONTextSink& out) const
{
    if (m_value)
        out.put(L"true");
    else
        out.put(L"false");
}

} // namespace cpprestlib
