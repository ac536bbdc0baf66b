/*
 * Turns a value tree into JSON text by walking it depth first and appending to one string.
 * writeCompactJSON owns that string, and write calls itself for array elements and record members,
 * so the recursion goes as deep as the value is nested. A record whose member a holds an array of
 * 1 and null gives {"a":[1,null]}.
 */
#include "rest/CompactJSONWriter.h"

#include "rest/NumberValue.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

#include <charconv>
#include <cmath>

namespace cpprestlib {

namespace {

// Widens char by char, which is right for ASCII digits and signs but not for multi-byte text.
void appendASCII(std::wstring& out, const char* begin, const char* end) { out.append(begin, end); }

void write(const Value& value, std::wstring& out)
{
    switch (value.getType()) {
    case ValueType::Null: out += L"null"; break;
    case ValueType::Boolean: out += value.getBoolean() ? L"true" : L"false"; break;
    case ValueType::String:
    case ValueType::Number: value.appendJSON(out); break;
    case ValueType::Real: {
        const double real = value.getReal();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(real)) {
            out += L"null";
            break;
        }
        // The shortest form of a double takes at most 24 characters, as in
        // -2.2250738585072014e-308, so to_chars cannot run out of room.
        char digits[32];
        appendASCII(out, digits, std::to_chars(digits, digits + sizeof digits, real).ptr);
        break;
    }
    case ValueType::Array:
        out += L'[';
        for (size_t i = 0; i < value.getCount(); ++i) {
            if (i > 0)
                out += L',';
            write(*value.getAt(int(i)), out);
        }
        out += L']';
        break;
    case ValueType::Record: {
        const auto& record = static_cast<const RecordValue&>(value);
        out += L'{';
        for (size_t i = 0; i < record.memberCount(); ++i) {
            if (i > 0)
                out += L',';
            // The name goes through a string value to be quoted and escaped as JSON requires.
            out += StringValue::create(record.memberNameAt(i))->toJSON();
            out += L':';
            write(*record.memberValueAt(i), out);
        }
        out += L'}';
        break;
    }
    }
}

} // namespace

std::wstring writeCompactJSON(const Value& value)
{
    std::wstring out;
    write(value, out);
    return out;
}

} // namespace cpprestlib
