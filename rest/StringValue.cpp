/*
 * Keeps an immutable text and answers for it as a number, raw bytes, single character codes or a
 * quoted JSON string. Numeric overflow saturates and an index out of range gives an empty
 * reference. RecordValue writes its member names through the same writer, so a change to the
 * escaping affects names as well as values.
 */
#include "rest/StringValue.h"

#include "rest/NumberValue.h"

#include <limits>

namespace cpprestlib {

cpplib::TCRefPtr<Value> StringValue::create(std::wstring text)
{
    return cpplib::TCRefPtr<Value>(new StringValue(std::move(text)));
}

int64_t StringValue::getNumber() const
{
    size_t i = 0;
    const bool negative = !m_text.empty() && m_text[0] == L'-';
    if (!m_text.empty() && (m_text[0] == L'-' || m_text[0] == L'+'))
        ++i;
    // The magnitude may reach 2^63 only when negative.
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    // Stops at the first other character: "-12ab" gives -12, and text without leading digits gives
    // 0.
    for (; i < m_text.size() && m_text[i] >= L'0' && m_text[i] <= L'9'; ++i) {
        const unsigned digit = unsigned(m_text[i] - L'0');
        // Tests before multiplying, so nothing wraps. With limit 9223372036854775807 and magnitude
        // 922337203685477580, a digit 7 still fits and an 8 yields the limit, which later digits
        // keep.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the lowest int64_t.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

ByteBuffer StringValue::getData() const
{
    const size_t bytes = m_text.size() * sizeof(wchar_t);
    // The length is passed on as 32 bits; a larger text gives an empty buffer, not a cut one.
    if (bytes > std::numeric_limits<uint32_t>::max())
        return {};
    return ByteBuffer(reinterpret_cast<const uint8_t*>(m_text.data()), uint32_t(bytes));
}

cpplib::TCRefPtr<Value> StringValue::getAt(int index) const
{
    if (index < 0 || size_t(index) >= m_text.size())
        return {};
    return NumberValue::create(int64_t(m_text[size_t(index)]));
}

void StringValue::writeJSON(JSONTextSink& out) const
{
    static const wchar_t hex[] = L"0123456789abcdef";
    const auto plain = [](wchar_t c) { return c >= 0x20 && c != L'"' && c != L'\\' && c != L'/'; };
    out.put(L'"');
    const wchar_t* const end = m_text.data() + m_text.size();
    for (const wchar_t* p = m_text.data(); p < end;) {
        // Runs that need no escape go in whole.
        const wchar_t* run = p;
        while (run < end && plain(*run))
            ++run;
        out.put(p, size_t(run - p));
        if (run == end)
            break;
        const wchar_t c = *run;
        p = run + 1;
        switch (c) {
        case L'"': out.put(L"\\\""); break;
        case L'\\': out.put(L"\\\\"); break;
        case L'/': out.put(L"\\/"); break;
        case L'\b': out.put(L"\\b"); break;
        case L'\f': out.put(L"\\f"); break;
        case L'\n': out.put(L"\\n"); break;
        case L'\r': out.put(L"\\r"); break;
        case L'\t': out.put(L"\\t"); break;
        default:
            // JSON forbids raw control characters inside strings.
            if (c >= 0 && c < 0x20) {
                out.put(L"\\u00");
                out.put(hex[c >> 4]);
                out.put(hex[c & 0xF]);
            } else {
                out.put(c);
            }
        }
    }
    out.put(L'"');
}

} // namespace cpprestlib
