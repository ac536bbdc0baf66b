/*
 * Holds a JSON object as a vector of name and value pairs and finds names by linear scan, so order
 * and duplicates survive. Members enter through create and setMember, and both pass values through
 * NullValue::orNull, because the accessors and the writer call through the stored references
 * without checking them. getMember and setMember share indexOf, so the member that is read is also
 * the one that gets replaced.
 */
#include "rest/RecordValue.h"

#include "rest/NullValue.h"

#include <cwchar>

namespace cpprestlib {

namespace {
cpplib::TCRefPtr<StringValue> makeName(const std::wstring& text)
{
    // The cast holds because StringValue::create builds nothing but a StringValue.
    return cpplib::TCRefPtr<StringValue>(static_cast<StringValue*>(StringValue::create(text).get()));
}

// Names are always strings, so the writer quotes them; other kinds are turned into their text.
cpplib::TCRefPtr<StringValue> asName(const cpplib::TCRefPtr<Value>& name)
{
    if (name && name->getType() == ValueType::String)
        return cpplib::TCRefPtr<StringValue>(static_cast<StringValue*>(name.get()));
    // A RealValue of 1.5 becomes the name "1.50"; an empty reference becomes the empty name.
    return makeName(name ? name->getString() : std::wstring());
}
} // namespace

cpplib::TCRefPtr<Value> RecordValue::create(const cpplib::TCRefPtr<Value>* values, const cpplib::TCRefPtr<Value>* names,
                                            int32_t count)
{
    auto* record = new RecordValue;
    // Takes ownership before the loop, so the record is freed if an allocation throws.
    cpplib::TCRefPtr<Value> held(record);
    if (values && names && count > 0) {
        record->m_members.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            record->m_members.emplace_back(asName(names[i]), NullValue::orNull(values[i]));
    }
    return held;
}

size_t RecordValue::indexOf(const wchar_t* name) const
{
    // wcslen stops at the first null character, so a stored name containing one is never found.
    const size_t length = std::wcslen(name);
    for (size_t i = 0; i < m_members.size(); ++i) {
        const std::wstring& text = m_members[i].first->text();
        if (text.size() == length && text.compare(0, length, name, length) == 0)
            return i;
    }
    return npos;
}

std::wstring RecordValue::getString() const
{
    return m_members.empty() ? std::wstring() : m_members.front().second->getString();
}

int64_t RecordValue::getNumber() const { return m_members.empty() ? 0 : m_members.front().second->getNumber(); }

ByteBuffer RecordValue::getData() const
{
    return m_members.empty() ? ByteBuffer() : m_members.front().second->getData();
}

bool RecordValue::getBoolean() const { return !m_members.empty() && m_members.front().second->getBoolean(); }

cpplib::TCRefPtr<Value> RecordValue::getMember(const wchar_t* name) const
{
    const size_t i = name ? indexOf(name) : npos;
    return i != npos ? m_members[i].second : NullValue::create();
}

void RecordValue::setMember(const wchar_t* name, const cpplib::TCRefPtr<Value>& value)
{
    if (!name)
        return;
    const size_t i = indexOf(name);
    if (i != npos)
        m_members[i].second = NullValue::orNull(value);
    else
        m_members.emplace_back(makeName(name), NullValue::orNull(value));
}

// An empty record comes out as two braces with two spaces between them.
void RecordValue::writeJSON(JSONTextSink& out) const
{
    out.put(L"{ ");
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out.put(L", ");
        m_members[i].first->writeJSON(out);
        out.put(L": ");
        m_members[i].second->writeJSON(out);
    }
    out.put(L" }");
}

} // namespace cpprestlib
