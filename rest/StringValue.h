#pragma once
#include "rest/Value.h"

namespace cpprestlib {

// A wide text (32-bit code points).
class StringValue : public Value {
public:
    static cpplib::TCRefPtr<Value> create(std::wstring text);

    ValueType getType() const override { return ValueType::String; }
    std::wstring getString() const override { return m_text; }
    // Reads an optional sign and leading decimal digits; saturates at the 64-bit limits.
    int64_t getNumber() const override;
    // The characters as 4-byte code units in machine order, no terminator.
    ByteBuffer getData() const override;
    bool getBoolean() const override { return !m_text.empty(); }
    // A number holding the code of character `index`.
    cpplib::TCRefPtr<Value> getAt(int index) const override;
    void writeJSON(JSONTextSink& out) const override;

    const std::wstring& text() const { return m_text; }

private:
    explicit StringValue(std::wstring text) : m_text(std::move(text)) {}
    const std::wstring m_text;
};

} // namespace cpprestlib
