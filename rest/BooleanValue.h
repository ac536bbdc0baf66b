/*
 * Holds a flag fixed at construction, with create as the way in because the constructor is
 * private; its number, text, bytes and JSON are derived from that flag on each call.
 */
#pragma once
#include "rest/Value.h"

namespace cpprestlib {

class BooleanValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create(bool value);

    ValueType getType() const override { return ValueType::Boolean; }
    std::wstring getString() const override;
    int64_t getNumber() const override { return m_value ? 1 : 0; }
    ByteBuffer getData() const override;
    bool getBoolean() const override { return m_value; }
    void writeJSON(JSONTextSink& out) const override;

private:
    explicit BooleanValue(bool value) : m_value(value) {}
    const bool m_value;
};

} // namespace cpprestlib
