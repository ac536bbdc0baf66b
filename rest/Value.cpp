#include "rest/Value.h"

#include "rest/BooleanValue.h"
#include "rest/NullValue.h"
#include "rest/StringValue.h"

namespace cpprestlib {

ValueType Value::getType() const { return ValueType::Null; }
std::wstring Value::getString() const { return {}; }
int64_t Value::getNumber() const { return 0; }
double Value::getReal() const { return 0.0; }
ByteBuffer Value::getData() const { return {}; }
bool Value::getBoolean() const { return false; }
size_t Value::getCount() const { return 0; }
cpplib::TCRefPtr<Value> Value::getAt(int) const { return {}; }
cpplib::TCRefPtr<Value> Value::getMember(const wchar_t*) const { return NullValue::create(); }
void Value::append(const cpplib::TCRefPtr<Value>&) {}
void Value::removeAt(int) {}
void Value::setMember(const wchar_t*, const cpplib::TCRefPtr<Value>&) {}

void Value::setMemberText(const wchar_t* name, const std::wstring& text) { setMember(name, StringValue::create(text)); }

cpplib::TCRefPtr<Value> Value::equals(const cpplib::TCRefPtr<Value>& other) const
{
    const bool otherNull = !other || other->isNull();
    bool same;
    if (isNull() || otherNull)
        same = isNull() && otherNull;
    else if (getType() != ValueType::String && other->getType() != ValueType::String)
        same = getNumber() == other->getNumber();
    else
        same = getString() == other->getString();
    return BooleanValue::create(same);
}

std::wstring Value::toJSON() const
{
    std::wstring out;
    appendJSON(out);
    return out;
}

void Value::appendJSON(std::wstring& out) const { out += L"null"; }

} // namespace cpprestlib
