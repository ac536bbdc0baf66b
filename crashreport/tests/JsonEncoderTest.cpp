/*
 * Checks the JSON encoder by comparing the exact text it writes. The encoder hands its output in
 * pieces to a callback, here one that appends to a string passed as user data, so the finished
 * string is the whole document. Most checks go through a helper that opens an array, lets a lambda
 * add elements and closes the array again, which is why the expected texts stand in square
 * brackets. The tests on nesting and pretty printing drive the context directly, as they need
 * objects, depth and a different begin flag.
 */
#include "crashreport/capture/JsonEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace nightjar;

int appendTo(const char* data, int length, void* userData)
{
    // The piece is taken by its length, so it needs no terminating zero.
    static_cast<std::string*>(userData)->append(data, size_t(length));
    return 0;
}

// An encoder writing into a string, inside one array so that elements need no names.
class Encoder {
public:
    // The context is given the address of out, so an Encoder has to stay where it was built while
    // it is in use.
    Encoder() { jsonBeginEncode(&context, false, appendTo, &out); }
    std::string inArray(const std::function<void(JsonEncodeContext*)>& add)
    {
        // Clearing the string and beginning again drops what an earlier call left, so one Encoder
        // can serve several checks in a test. The text is returned as a copy.
        out.clear();
        jsonBeginEncode(&context, false, appendTo, &out);
        jsonBeginArray(&context, nullptr);
        add(&context);
        jsonEndContainer(&context);
        return out;
    }
    JsonEncodeContext context;
    std::string out;
};

std::string floating(double value)
{
    Encoder encoder;
    return encoder.inArray([value](JsonEncodeContext* c) { jsonAddFloatingPointElement(c, nullptr, value); });
}

TEST(JsonEncoder, FloatingPointForm)
{
    // Seven significant digits are kept and trailing zeros dropped: 123456789 is 1.23456789e+8 and
    // rounds to 1.234568e+8. In 9.9999999 the rounding carries through all the digits to 10, so
    // the exponent goes up by one and 1e+1 is left. JSON has no NaN or infinity, hence null.
    const std::pair<double, const char*> cases[] = {
        {1.5, "[1.5]"},
        {1500, "[1.5e+3]"},
        {0.25, "[2.5e-1]"},
        {2, "[2]"},
        {0, "[0]"},
        {-3.75, "[-3.75]"},
        {1.0 / 3.0, "[3.333333e-1]"},
        {9.9999999, "[1e+1]"},
        {123456789, "[1.234568e+8]"},
        {std::nan(""), "[null]"},
        {INFINITY, "[null]"},
        {-INFINITY, "[null]"},
        // Subnormal numbers, whose power of ten is itself too small for a double, and the largest.
        {4.9406564584124654e-324, "[4.940656e-324]"},
        {-2.2250738585072009e-308, "[-2.225074e-308]"},
        {1.7976931348623157e308, "[1.797693e+308]"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(floating(value), expected) << value;
    // Called directly, the formatter takes the number of significant digits: 16 gives one 3 before
    // the point and fifteen after. It writes nan as text, so turning that into null is the work of
    // the element function.
    char text[40];
    formatFloatingPoint(1.0 / 3.0, 16, text, sizeof text);
    EXPECT_STREQ(text, "3.333333333333333e-1");
    formatFloatingPoint(std::nan(""), 16, text, sizeof text);
    EXPECT_STREQ(text, "nan");
}

TEST(JsonEncoder, Integers)
{
    Encoder encoder;
    // These are the ends of both 64-bit ranges. The lowest signed value has no positive
    // counterpart in int64_t, so writing it as a minus sign and a negated value would overflow.
    EXPECT_EQ(encoder.inArray([](JsonEncodeContext* c) {
        jsonAddUIntegerElement(c, nullptr, 0);
        jsonAddUIntegerElement(c, nullptr, std::numeric_limits<uint64_t>::max());
        jsonAddIntegerElement(c, nullptr, std::numeric_limits<int64_t>::min());
        jsonAddIntegerElement(c, nullptr, -7);
        jsonAddBooleanElement(c, nullptr, true);
        jsonAddNullElement(c, nullptr);
    }),
              "[0,18446744073709551615,-9223372036854775808,-7,true,null]");
}

TEST(JsonEncoder, Strings)
{
    Encoder encoder;
    EXPECT_EQ(encoder.inArray([](JsonEncodeContext* c) { jsonAddStringElement(c, nullptr, "a\tb\x01\"\\/", -1); }),
              "[\"a\\tb\\u0001\\\"\\\\/\"]");
    // A null pointer gives the JSON null, not an empty string.
    EXPECT_EQ(encoder.inArray([](JsonEncodeContext* c) { jsonAddStringElement(c, nullptr, nullptr, 0); }), "[null]");
    // Valid UTF-8 is copied; each byte of an invalid sequence becomes U+FFFD.
    EXPECT_EQ(encoder.inArray(
                  [](JsonEncodeContext* c) { jsonAddStringElement(c, nullptr, "caf\xC3\xA9 \xF0\x9F\x98\x80", -1); }),
              "[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]");
    // 0xFF can't begin a UTF-8 character, and 0xC3 announces a second byte that the end of the
    // string withholds. The replacement is written as an ASCII escape, unlike valid characters,
    // which stay raw bytes.
    EXPECT_EQ(encoder.inArray([](JsonEncodeContext* c) { jsonAddStringElement(c, nullptr, "x\xFFy\xC3", -1); }),
              "[\"x\\ufffdy\\ufffd\"]");
    // A long string (several pieces, a character across a piece border) stays one string.
    std::string longText(1299, 'a');
    // The two bytes of the character take positions 511 and 512, so a piece ending after 512 bytes
    // would cut it in half. The text is 1301 bytes long in all.
    longText.insert(511, "\xC3\xA9");
    const std::string written = encoder.inArray(
        [&](JsonEncodeContext* c) { jsonAddStringElement(c, nullptr, longText.data(), int(longText.size())); });
    EXPECT_EQ(written, "[\"" + longText + "\"]");
}

TEST(JsonEncoder, DataUUIDAndRawJSON)
{
    Encoder encoder;
    const unsigned char uuid[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                    0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
    EXPECT_EQ(encoder.inArray([&](JsonEncodeContext* c) {
        // The data starts with a zero byte, so only the explicit length of 3 can tell its size.
        jsonAddDataElement(c, nullptr, "\x00\xff\x10", 3);
        jsonAddUUIDElement(c, nullptr, uuid);
        jsonAddUUIDElement(c, nullptr, nullptr);
        // Ready-made JSON goes in without quotes or escapes, with the comma before it supplied by
        // the encoder.
        jsonAddJSONElement(c, nullptr, "{\"a\":1}", -1);
        jsonAddJSONElement(c, nullptr, nullptr, 0);
    }),
              "[\"00FF10\",\"01234567-89AB-CDEF-1032-547698BADCFE\",null,{\"a\":1},null]");
    // Text that is empty, blank or starts with no JSON value, even after white space, is refused.
    // The array must stay empty, without a stray comma or part of an element.
    for (const char* bad : {"", "   ", "abc", " \n x"}) {
        EXPECT_EQ(encoder.inArray([bad](JsonEncodeContext* c) {
            EXPECT_EQ(jsonAddJSONElement(c, nullptr, bad, -1), JsonErrorInvalidData);
        }),
                  "[]")
            << bad;
    }
}

TEST(JsonEncoder, NamesAndNesting)
{
    std::string out;
    JsonEncodeContext context;
    jsonBeginEncode(&context, false, appendTo, &out);
    jsonBeginObject(&context, nullptr);
    jsonAddIntegerElement(&context, "a", 1);
    // An object member needs a name. The refused element leaves no trace: in the final text the
    // list follows the first member directly.
    EXPECT_EQ(jsonAddIntegerElement(&context, nullptr, 2), JsonErrorInvalidData);
    jsonBeginArray(&context, "list");
    // Within an array a given name is dropped and only the value is written.
    jsonAddIntegerElement(&context, "ignored", 3);
    // Ending the encoding closes what is still open, here the array and then the object.
    jsonEndEncode(&context);
    EXPECT_EQ(out, "{\"a\":1,\"list\":[3]}");

    out.clear();
    jsonBeginEncode(&context, false, appendTo, &out);
    for (int i = 0; i < kJsonMaximumDepth; ++i)
        ASSERT_EQ(jsonBeginArray(&context, nullptr), 0);
    const std::string before = out;
    // One level beyond the limit is refused before anything is written, so the brackets still
    // balance at the end. The literal 200 below also pins the value of the limit.
    EXPECT_NE(jsonBeginArray(&context, nullptr), 0);
    EXPECT_EQ(out, before);
    jsonEndEncode(&context);
    EXPECT_EQ(out, std::string(200, '[') + std::string(200, ']'));
}

TEST(JsonEncoder, PrettyPrinting)
{
    std::string out;
    JsonEncodeContext context;
    jsonBeginEncode(&context, true, appendTo, &out);
    jsonBeginObject(&context, nullptr);
    jsonAddIntegerElement(&context, "a", 1);
    jsonBeginArray(&context, "b");
    jsonEndContainer(&context);
    jsonEndEncode(&context);
    // Members are indented by four spaces, while an empty array stays on one line.
    EXPECT_EQ(out, "{\n    \"a\": 1,\n    \"b\": []\n}");
}

TEST(JsonEncoder, ErrorTexts)
{
    EXPECT_STREQ(jsonStringForError(1), "Invalid character");
    EXPECT_STREQ(jsonStringForError(2), "Cannot add data");
    EXPECT_STREQ(jsonStringForError(3), "Incomplete data");
    EXPECT_STREQ(jsonStringForError(4), "Invalid data");
    EXPECT_STREQ(jsonStringForError(9), "(unknown error)");
}

} // namespace
