#pragma once
#include "rest/Value.h"

namespace cpprestlib {

// A signed 64-bit integer, or an unsigned one (which may lie above the signed range).
class NumberValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create(int64_t value);
    static cpplib::TCRefPtr<Value> createUnsigned(uint64_t value);

    ValueType getType() const override { return ValueType::Number; }
    std::wstring getString() const override;
    // An unsigned value above the signed range saturates.
    int64_t getNumber() const override;
    double getReal() const override;
    ByteBuffer getData() const override;
    bool getBoolean() const override { return m_value != 0; }
    void writeJSON(JSONTextSink& out) const override;

    bool isUnsigned() const { return m_unsigned; }
    uint64_t getUnsigned() const { return uint64_t(m_value); }

private:
    NumberValue(int64_t value, bool isUnsigned) : m_value(value), m_unsigned(isUnsigned) {}
    const int64_t m_value; // the bits of the unsigned value when m_unsigned
    const bool m_unsigned;
};

} // namespace cpprestlib
