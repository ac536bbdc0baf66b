/*
 * Supplies the null-like defaults of a JSON node, plus the comparison and text output that the
 * kinds share. Output runs writeJSON twice: the first pass only counts, the second fills a string
 * already grown to that size. An override of writeJSON therefore has to emit the same characters
 * on both passes.
 */
#include "rest/Value.h"

#include "rest/BooleanValue.h"
#include "rest/NullValue.h"
#include "rest/StringValue.h"

#include <sys/mman.h>

#include <cstdint>

namespace cpprestlib {

namespace {
// A large text lands in fresh memory, which the kernel faults in a page at a time: that cost more
// than writing the text. Huge pages take a five-hundredth of the faults. Only a hint: the kernel
// may ignore it.
void preferHugePages(std::wstring& out, size_t length)
{
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    // With 4-byte characters the threshold is 1048576 of them; a range of two huge pages always
    // contains one aligned page.
    if (length * sizeof(wchar_t) < 2 * hugePage)
        return;
    out.reserve(length);
    const auto begin = reinterpret_cast<uintptr_t>(out.data());
    const uintptr_t end = begin + out.capacity() * sizeof(wchar_t);
    // Rounds inward, so the hint covers only whole huge pages inside the buffer: a buffer from 3
    // MB to 7 MB gives 4 MB to 6 MB.
    const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = end & ~(hugePage - 1);
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
} // namespace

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
    // Nulls are settled first; otherwise the default getNumber of 0 would make null equal a number
    // 0.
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

void Value::appendJSON(std::wstring& out) const
{
    JSONTextSink counter;
    writeJSON(counter);
    const size_t start = out.size();
    // Comes before resize, whose zero fill touches the new memory; a hint given afterwards would
    // be too late for those faults.
    preferHugePages(out, start + counter.count());
    out.resize(start + counter.count());
    JSONTextSink writer(out.data() + start);
    writeJSON(writer);
}

void Value::writeJSON(JSONTextSink& out) const { out.put(L"null"); }

} // namespace cpprestlib
