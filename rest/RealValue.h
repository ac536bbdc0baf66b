#pragma once
#include "rest/Value.h"

namespace cpprestlib {

// A double, written with two decimals.
class RealValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create(double value);

    ValueType getType() const override { return ValueType::Real; }
    std::wstring getString() const override;
    // Truncated toward zero; saturates at the 64-bit limits, NaN gives 0.
    int64_t getNumber() const override;
    double getReal() const override { return m_value; }
    ByteBuffer getData() const override;
    bool getBoolean() const override { return m_value != 0.0; }
    // JSON has no NaN or infinity: those are written as null.
    void writeJSON(JSONTextSink& out) const override;

private:
    explicit RealValue(double value) : m_value(value) {}
    const double m_value;
};

} // namespace cpprestlib
