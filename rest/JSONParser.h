#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "rest/Value.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace cpprestlib {

// Reads a JSON text into a tree of values. Somewhat more lenient than the grammar: keywords may
// be all upper case, arrays and objects may hold stray commas, raw control characters may stand
// in strings. Every fault throws JSONParserException; no partial tree reaches the caller.
// One parse at a time per parser object.
class JSONParser : public cpplib::CRefCount {
public:
    class JSONParserException : public std::exception {
    public:
        explicit JSONParserException(uint32_t index) : m_index(index) {}
        // Character index of the fault in the input.
        uint32_t getIndex() const { return m_index; }
        const char* what() const noexcept override { return "malformed JSON text"; }

    private:
        uint32_t m_index;
    };

    // Arrays and objects nested deeper than this are refused rather than overflowing the stack.
    static constexpr int maxNesting = 512;

    // A null pointer or an empty text gives a null value. Otherwise the text must hold exactly
    // one value, with white space around it.
    cpplib::TCRefPtr<Value> parse(const wchar_t* text);

private:
    enum JSONTokenKind : uint32_t {
        OpenBracket = 0,
        CloseBracket = 1,
        OpenBrace = 2,
        CloseBrace = 3,
        Comma = 4,
        Colon = 5,
        Number = 6,
        String = 7,
        True = 9,
        False = 10,
        Null = 11,
        End = 12,
    };

    void nextToken();
    void scanString();
    void scanNumber();
    void scanKeyword();

    cpplib::TCRefPtr<Value> readValue(int depth);
    cpplib::TCRefPtr<Value> readArray(int depth);
    cpplib::TCRefPtr<Value> readRecord(int depth);
    std::wstring decodeString() const;
    cpplib::TCRefPtr<Value> convertNumber() const;

    [[noreturn]] static void fail(size_t index);

    const wchar_t* m_text = nullptr;
    size_t m_position = 0;
    size_t m_tokenStart = 0;
    size_t m_tokenLength = 0;
    JSONTokenKind m_tokenKind = End;
};

} // namespace cpprestlib
