#pragma once
#include "rest/Value.h"

#include <vector>

namespace cpprestlib {

// An ordered list of values. Scalar accessors answer for the first element.
class ArrayValue : public Value {
public:
    // Holds a new reference to each of values[0 .. count-1], in order.
    static cpplib::TCRefPtr<Value> create(const cpplib::TCRefPtr<Value>* values, int32_t count);

    ValueType getType() const override { return ValueType::Array; }
    std::wstring getString() const override;
    int64_t getNumber() const override;
    ByteBuffer getData() const override;
    bool getBoolean() const override;
    size_t getCount() const override { return m_elements.size(); }
    cpplib::TCRefPtr<Value> getAt(int index) const override;
    void append(const cpplib::TCRefPtr<Value>& value) override;
    void removeAt(int index) override;
    void writeJSON(JSONTextSink& out) const override;

private:
    ArrayValue() = default;
    std::vector<cpplib::TCRefPtr<Value>> m_elements;
};

} // namespace cpprestlib
