#pragma once
#include "rest/StringValue.h"
#include "rest/Value.h"

#include <utility>
#include <vector>

namespace cpprestlib {

// Named members in insertion order. Scalar accessors answer for the first member's value.
class RecordValue : public Value {
public:
    // Member i is (names[i], values[i]); each name is a value whose getString is the name.
    // Duplicate names are kept; lookups find the first.
    static cpplib::TCRefPtr<Value> create(const cpplib::TCRefPtr<Value>* values, const cpplib::TCRefPtr<Value>* names,
                                          int32_t count);

    ValueType getType() const override { return ValueType::Record; }
    std::wstring getString() const override;
    int64_t getNumber() const override;
    ByteBuffer getData() const override;
    bool getBoolean() const override;
    cpplib::TCRefPtr<Value> getMember(const wchar_t* name) const override;
    // Replaces the value of the first member of that name in place, else appends a member.
    void setMember(const wchar_t* name, const cpplib::TCRefPtr<Value>& value) override;
    void writeJSON(JSONTextSink& out) const override;

    // Members by position, in insertion order.
    size_t memberCount() const { return m_members.size(); }
    std::wstring memberNameAt(size_t index) const { return m_members.at(index).first->getString(); }
    cpplib::TCRefPtr<Value> memberValueAt(size_t index) const { return m_members.at(index).second; }

private:
    RecordValue() = default;
    using Member = std::pair<cpplib::TCRefPtr<StringValue>, cpplib::TCRefPtr<Value>>;
    static constexpr size_t npos = size_t(-1);
    // Index of the first member named exactly `name`, or npos.
    size_t indexOf(const wchar_t* name) const;
    std::vector<Member> m_members;
};

} // namespace cpprestlib
