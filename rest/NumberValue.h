#pragma once
#include "rest/Value.h"

namespace cpprestlib {

// A signed 64-bit integer.
class NumberValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create(int64_t value);

    ValueType getType() const override { return ValueType::Number; }
    std::wstring getString() const override;
    int64_t getNumber() const override { return m_value; }
    double getReal() const override { return static_cast<double>(m_value); }
    ByteBuffer getData() const override;
    bool getBoolean() const override { return m_value != 0; }
    void appendJSON(std::wstring& out) const override;

private:
    explicit NumberValue(int64_t value) : m_value(value) {}
    const int64_t m_value;
};

} // namespace cpprestlib
