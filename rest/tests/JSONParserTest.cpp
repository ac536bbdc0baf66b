#include "rest/JSONParser.h"
#include "rest/NumberValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

TCRefPtr<Value> parse(const std::wstring& text)
{
    TCRefPtr<JSONParser> parser(new JSONParser);
    return parser->parse(text.c_str());
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c >= 0x20 && c < 0x7f ? char(c) : '?';
    return out;
}

// The index the parser reports, or -1 when it accepts the text.
int64_t faultIndex(const std::wstring& text)
{
    try {
        parse(text);
        return -1;
    } catch (const JSONParser::JSONParserException& e) {
        return e.getIndex();
    }
}

// Sets LC_NUMERIC to German, whose decimal separator is a comma: the installed locale, else one
// compiled into a scratch folder (the locale path is read when a locale is set).
bool useDecimalCommaLocale()
{
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrin-locale-" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str()); // warnings give a nonzero status
    setenv("LOCPATH", folder.c_str(), 1);
    const bool set = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder, ignored);
    return set;
}

std::wstring nested(int depth, wchar_t open, wchar_t close, const std::wstring& inner = L"")
{
    return std::wstring(size_t(depth), open) + inner + std::wstring(size_t(depth), close);
}

} // namespace

TEST(JSONParser, NullOrEmptyTextIsNull)
{
    TCRefPtr<JSONParser> parser(new JSONParser);
    EXPECT_TRUE(parser->parse(nullptr)->isNull());
    EXPECT_TRUE(parser->parse(L"")->isNull());
}

// Accepted texts, checked through the writer: it tells integers from reals and shows structure.
TEST(JSONParser, AcceptedTexts)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"true", L"true"},
        {L"TRUE", L"true"},
        {L"FALSE", L"false"},
        {L"NULL", L"null"},
        {L" \t\r\n7\n\r\t ", L"7"},
        {L"[]", L"[  ]"},
        {L"{}", L"{  }"},
        {L"[1,2,]", L"[ 1, 2 ]"},
        {L"{,,}", L"{  }"},
        {L"{,\"a\":1,}", L"{ \"a\": 1 }"},
        {L"{\"b\":1,\"a\":[null,{}],\"b\":2}", L"{ \"b\": 1, \"a\": [ null, {  } ], \"b\": 2 }"},
        {L"[[[]],[{}]]", L"[ [ [  ] ], [ {  } ] ]"},
        // Numbers: no fraction and a zero exponent give an integer.
        {L"0", L"0"},
        {L"-0", L"0"},
        {L"1.", L"1"},
        {L"1.0", L"1"},
        {L"1.000", L"1"},
        {L"2e0", L"2"},
        {L"2E+00", L"2"},
        {L"3e", L"3"},
        {L"-12", L"-12"},
        {L"1e5", L"100000.00"},
        {L"1E-2", L"0.01"},
        {L"-1.5", L"-1.50"},
        {L"1.5e", L"1.50"},
        {L"0e1", L"0.00"},
        {L"9223372036854775807", L"9223372036854775807"},
        {L"-9223372036854775808", L"-9223372036854775808"},
        // Out of range: infinity, written as null.
        {L"1e400", L"null"},
        {L"-1e99999999999999999999", L"null"},
        {L"1e-400", L"0.00"},
        // Strings.
        {L"\"\"", L"\"\""},
        {L"\"\\u0041\\u00e9\\u00E9\"", L"\"A\u00e9\u00e9\""},
        {L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\""},
        {L"\"a\x01\tb\"", L"\"a\\u0001\\tb\""},
        {L"\"\u00e9\U0001F600\"", L"\"\u00e9\U0001F600\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(narrow(text));
        TCRefPtr<Value> value;
        ASSERT_NO_THROW(value = parse(text));
        EXPECT_EQ(value->toJSON(), expected);
    }
}

TEST(JSONParser, NumbersBeyondSixtyFourBitsBecomeReals)
{
    const std::pair<const wchar_t*, double> cases[] = {
        {L"-9223372036854775809", -9223372036854775809.0},
        {L"18446744073709551616", 18446744073709551616.0},
        {L"123456789012345678901234567890", 1.2345678901234568e29},
        {L"1.5e-1", 0.15},
        {L"0.1234567890123456789012345", 0.1234567890123456789012345},
        {L"1e400", std::numeric_limits<double>::infinity()},
        {L"-1e400", -std::numeric_limits<double>::infinity()},
        {L"1e-400", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(narrow(text));
        const TCRefPtr<Value> value = parse(text);
        EXPECT_EQ(value->getType(), ValueType::Real);
        EXPECT_EQ(value->getReal(), expected);
    }
    EXPECT_EQ(parse(L"-9223372036854775808")->getType(), ValueType::Number);
    EXPECT_EQ(parse(L"-9223372036854775808")->getNumber(), std::numeric_limits<int64_t>::min());
}

TEST(JSONParser, IntegersUpToTwoToTheSixtyFourAreExact)
{
    const std::pair<const wchar_t*, uint64_t> cases[] = {
        {L"9223372036854775808", 9223372036854775808u},
        {L"16045690984833335023", 0xdeadbeefdeadbeefu},
        {L"18446744073709551615", std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(narrow(text));
        const TCRefPtr<Value> value = parse(text);
        ASSERT_EQ(value->getType(), ValueType::Number);
        const auto& number = static_cast<const NumberValue&>(*value);
        EXPECT_TRUE(number.isUnsigned());
        EXPECT_EQ(number.getUnsigned(), expected);
        EXPECT_EQ(value->getNumber(), std::numeric_limits<int64_t>::max());
        EXPECT_EQ(value->getReal(), double(expected));
        EXPECT_EQ(value->toJSON(), text);
    }
    EXPECT_FALSE(static_cast<const NumberValue&>(*parse(L"9223372036854775807")).isUnsigned());
}

TEST(JSONParser, RealsIgnoreTheProcessLocale)
{
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!useDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma could be set (de_DE: needs localedef)";
    const TCRefPtr<Value> value = parse(L"[2.5]");
    const std::wstring written = value->toJSON();
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(value->getAt(0)->getReal(), 2.5);
    EXPECT_EQ(written, L"[ 2.50 ]");
}

TEST(JSONParser, SurrogatesAreJoinedOrReplaced)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\"\\uD83D\\uDE00\"", L"\U0001F600"},
        {L"\"\\ud83d\\ude00x\"", L"\U0001F600x"},
        {L"\"\\uD83D\"", L"\uFFFD"},
        {L"\"\\uDE00\"", L"\uFFFD"},
        {L"\"\\uD83Dx\"", L"\uFFFDx"},
        {L"\"\\uD83D\\u0041\"", L"\uFFFDA"},
        {L"\"\\uD83D\\uD83D\\uDE00\"", L"\uFFFD\U0001F600"},
        {L"\"\\uDE00\\uD83D\"", L"\uFFFD\uFFFD"},
        // The same for code points that arrive raw in the wide text, and beyond U+10FFFF.
        {std::wstring{L'"', wchar_t(0xD83D), wchar_t(0xDE00), L'"'}, L"\U0001F600"},
        {std::wstring{L'"', wchar_t(0xDC00), L'"'}, L"\uFFFD"},
        {std::wstring{L'"', wchar_t(0x110000), L'"'}, L"\uFFFD"},
        {std::wstring{L'"', wchar_t(-5), L'"'}, L"\uFFFD"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(narrow(text));
        EXPECT_EQ(parse(text)->getString(), expected);
    }
}

// Refused texts with the character index the fault is reported at.
TEST(JSONParser, RefusedTexts)
{
    const std::pair<std::wstring, int64_t> cases[] = {
        // No token starts here: that character.
        {L"True", 0},
        {L"nul", 0},
        {L"true_", 0},
        {L"[1,tru]", 3},
        {L"\f1", 0},
        {L"@", 0},
        {L"'a'", 0},
        {L"[1]\x0b", 3},
        // Number without a digit after the minus: its start.
        {L"-", 0},
        {L"[--1]", 1},
        {L"-a", 0},
        {L" -.5", 1},
        // Unterminated string, NUL after a backslash, bad \u: the string's start.
        {L"\"abc", 0},
        {L"[\"a\\", 1},
        {L" \"\\u12G4\"", 1},
        {L"\"\\u12\"", 0},
        // An escape the decoder does not know: just after the string.
        {L"\"\\x\"", 4},
        {L"[\"\\a\"]", 5},
        {L"\"\\U0041\"", 8},
        // A token that cannot start a value, or a missing separator: just after the current token.
        {L"   ", 3},
        {L"[,1]", 2},
        {L"[1,,2]", 4},
        {L"]", 1},
        {L":", 1},
        {L"[1 2]", 4},
        {L"[1", 2},
        {L"{\"a\" 1}", 6},
        {L"{\"a\":}", 6},
        {L"{\"a\":1 \"b\":2}", 10},
        {L"{1:2}", 2},
        {L"{\"a\"", 4},
        // Text after the top value: just after the first extra token.
        {L"012", 3},
        {L"-012", 4},
        {L"{} {", 4},
        {L"[1]]", 4},
        {L"1 2", 3},
        {L"\"a\" \"bc\"", 8},
    };
    for (const auto& [text, index] : cases)
        EXPECT_EQ(faultIndex(text), index) << narrow(text);
}

TEST(JSONParser, NestingIsLimited)
{
    const int limit = JSONParser::maxNesting;
    EXPECT_EQ(faultIndex(nested(limit, L'[', L']')), -1);
    EXPECT_EQ(faultIndex(nested(limit - 1, L'[', L']', L"{\"a\":1}")), -1);
    EXPECT_EQ(faultIndex(nested(limit + 1, L'[', L']')), limit);

    std::wstring objects;
    for (int i = 0; i <= limit; ++i)
        objects += L"{\"a\":";
    objects += L"1" + std::wstring(size_t(limit + 1), L'}');
    EXPECT_EQ(faultIndex(objects), int64_t(limit) * 5);

    // Far past the limit the text is refused, not the stack overflowed.
    EXPECT_EQ(faultIndex(std::wstring(1000000, L'[')), limit);
    EXPECT_EQ(faultIndex(nested(100000, L'[', L']')), limit);
}

TEST(JSONParser, ParserCanBeReused)
{
    TCRefPtr<JSONParser> parser(new JSONParser);
    EXPECT_THROW(parser->parse(L"[1,"), JSONParser::JSONParserException);
    EXPECT_EQ(parser->parse(L"[3]")->toJSON(), L"[ 3 ]");
    EXPECT_EQ(parser->parse(L"\"x\"")->getString(), L"x");
}

// What the writer produces the parser reads back, including the characters it escapes.
TEST(JSONParser, ReadsWhatTheWriterWrites)
{
    const std::wstring text =
        L"{\"k\\\"\":[\"\\u0000\\u001f\\b\\f\\n\\r\\t\\\"\\\\\\/\u00e9\\uD83D\\uDE00\",-3,0.5,true,null,{}]}";
    const TCRefPtr<Value> value = parse(text);
    const std::wstring written = value->toJSON();
    EXPECT_EQ(parse(written)->toJSON(), written);
    EXPECT_EQ(value->getMember(L"k\"")->getAt(0)->getString(),
              std::wstring(L"\0\x1f\b\f\n\r\t\"\\/\u00e9\U0001F600", 12));
}
