#pragma once
#include "base/ByteBuffer.h"
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "rest/JSONTextSink.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cpprestlib {

enum class ValueType : uint32_t {
    Null = 0,
    String = 1,
    Number = 2,
    Real = 3,
    Boolean = 4,
    // 5 is not used.
    Array = 6,
    Record = 7,
};

// One node of a JSON document. The base answers as null does; each kind overrides what it holds.
// A container owns its children through references, so a child outlives its container while held.
class Value : public cpplib::CRefCount {
public:
    virtual ValueType getType() const;
    virtual std::wstring getString() const;
    virtual int64_t getNumber() const;
    virtual double getReal() const;
    virtual ByteBuffer getData() const;
    virtual bool getBoolean() const;
    bool isNull() const { return getType() == ValueType::Null; }

    virtual size_t getCount() const;
    // Empty reference when the index is out of range (or the value has no elements).
    virtual cpplib::TCRefPtr<Value> getAt(int index) const;
    // A new null value when there is no such member; never an empty reference.
    virtual cpplib::TCRefPtr<Value> getMember(const wchar_t* name) const;

    virtual void append(const cpplib::TCRefPtr<Value>& value);
    virtual void removeAt(int index);
    virtual void setMember(const wchar_t* name, const cpplib::TCRefPtr<Value>& value);
    void setMemberText(const wchar_t* name, const std::wstring& text);

    // A new boolean value: null equals only null; two non-strings compare as integers,
    // anything involving a string compares as text. An empty reference counts as null.
    cpplib::TCRefPtr<Value> equals(const cpplib::TCRefPtr<Value>& other) const;

    // The value as JSON text.
    std::wstring toJSON() const;
    // Appends the value as JSON text, growing `out` once.
    void appendJSON(std::wstring& out) const;
    virtual void writeJSON(JSONTextSink& out) const;
};

} // namespace cpprestlib
