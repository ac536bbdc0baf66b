/*
 * Keeps an ordered list whose elements can be called through without a check, because create and
 * append both pass what they are given through orNull first. The scalar getters and writeJSON rely
 * on that. An index outside the list reads as an empty reference and removes nothing.
 */
#include "rest/ArrayValue.h"

#include "rest/NullValue.h"

namespace cpprestlib {

cpplib::TCRefPtr<Value> ArrayValue::create(const cpplib::TCRefPtr<Value>* values, int32_t count)
{
    auto* array = new ArrayValue;
    // Held before the list is filled, so the array is released if an allocation below throws.
    cpplib::TCRefPtr<Value> held(array);
    if (values && count > 0) {
        array->m_elements.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            array->m_elements.push_back(NullValue::orNull(values[i]));
    }
    return held;
}

std::wstring ArrayValue::getString() const
{
    return m_elements.empty() ? std::wstring() : m_elements.front()->getString();
}

int64_t ArrayValue::getNumber() const { return m_elements.empty() ? 0 : m_elements.front()->getNumber(); }

ByteBuffer ArrayValue::getData() const { return m_elements.empty() ? ByteBuffer() : m_elements.front()->getData(); }

bool ArrayValue::getBoolean() const { return !m_elements.empty() && m_elements.front()->getBoolean(); }

cpplib::TCRefPtr<Value> ArrayValue::getAt(int index) const
{
    if (index < 0 || size_t(index) >= m_elements.size())
        return {};
    return m_elements[size_t(index)];
}

void ArrayValue::append(const cpplib::TCRefPtr<Value>& value) { m_elements.push_back(NullValue::orNull(value)); }

void ArrayValue::removeAt(int index)
{
    if (index >= 0 && size_t(index) < m_elements.size())
        m_elements.erase(m_elements.begin() + index);
}

void ArrayValue::writeJSON(JSONTextSink& out) const
{
    // The brackets carry their own spaces, so an empty list comes out as "[  ]" with two spaces
    // between them.
    out.put(L"[ ");
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (i > 0)
            out.put(L", ");
        m_elements[i]->writeJSON(out);
    }
    out.put(L" ]");
}

} // namespace cpprestlib
