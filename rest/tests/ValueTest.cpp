/*
 * Checks the reference-counted JSON values through their common base: how each kind answers for
 * the others, how elements and members are found and changed, when two values are equal, who holds
 * references, and what JSON is written. Two helpers build arrays and records from brace lists, and
 * tables pair inputs with expected results. The tests share no changeable state, so they can run
 * in any order. Expected texts are exact, down to spaces, escapes and the two decimals of a real.
 */
#include "rest/ArrayValue.h"
#include "rest/BooleanValue.h"
#include "rest/NullValue.h"
#include "rest/NumberValue.h"
#include "rest/RealValue.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

// Takes the vector by value because its elements are handed on as a pointer and a count. The
// vector drops its references on return, leaving those the array took for itself.
TCRefPtr<Value> array(std::vector<TCRefPtr<Value>> elements)
{
    return ArrayValue::create(elements.data(), int32_t(elements.size()));
}

// Keeps the members in the order given and keeps equal names, which the lookup and JSON tests rely
// on; a map would sort or merge them.
TCRefPtr<Value> record(std::vector<std::pair<std::wstring, TCRefPtr<Value>>> members)
{
    std::vector<TCRefPtr<Value>> names, values;
    for (auto& [name, value] : members) {
        names.push_back(StringValue::create(name));
        values.push_back(value);
    }
    // The values come first and the names second, the reverse of the pairs above. Both lists must
    // have the same length, as one count serves for both.
    return RecordValue::create(values.data(), names.data(), int32_t(values.size()));
}

// Copies the bytes into a vector so that they compare by content and a failure prints them. An
// empty buffer gives an empty vector.
std::vector<uint8_t> bytesOf(const ByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

// One value with the answer expected from each accessor, so a row covers the conversions of one
// kind as a whole.
struct AccessorRow {
    const char* label;
    TCRefPtr<Value> value;
    ValueType type;
    std::wstring string;
    int64_t number;
    double real;
    std::vector<uint8_t> data; // little-endian, as the machine holds it
    bool boolean;
    // Counts the elements of an array. The records in the table answer 0 even when they have two
    // members.
    size_t count;
};

} // namespace

TEST(Value, AccessorsOfEveryKind)
{
    // Text takes four bytes a character because wchar_t has 32 bits on Linux. For -1234 the low 16
    // bits are 0x10000 - 0x4D2 = 0xFB2E, stored as 2E FB and followed by FF bytes for the sign.
    // Strings and booleans answer 0.0 as a real even where they have a number, as "-42abc" and
    // true show.
    const AccessorRow rows[] = {
        {"null", NullValue::create(), ValueType::Null, L"", 0, 0.0, {}, false, 0},
        {"string -42abc",
         StringValue::create(L"-42abc"),
         ValueType::String,
         L"-42abc",
         -42,
         0.0,
         {'-', 0, 0, 0, '4', 0, 0, 0, '2', 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0},
         true,
         0},
        {"string +7",
         StringValue::create(L"+7"),
         ValueType::String,
         L"+7",
         7,
         0.0,
         {'+', 0, 0, 0, '7', 0, 0, 0},
         true,
         0},
        {"string e-acute",
         StringValue::create(L"\u00e9"),
         ValueType::String,
         L"\u00e9",
         0,
         0.0,
         {0xE9, 0, 0, 0},
         true,
         0},
        {"empty string", StringValue::create(L""), ValueType::String, L"", 0, 0.0, {}, false, 0},
        {"number 0", NumberValue::create(0), ValueType::Number, L"0", 0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"number -1234",
         NumberValue::create(-1234),
         ValueType::Number,
         L"-1234",
         -1234,
         -1234.0,
         {0x2E, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         true,
         0},
        {"most negative number",
         NumberValue::create(int64Min),
         ValueType::Number,
         L"-9223372036854775808",
         int64Min,
         -9223372036854775808.0,
         {0, 0, 0, 0, 0, 0, 0, 0x80},
         true,
         0},
        {"real -1.5",
         RealValue::create(-1.5),
         ValueType::Real,
         L"-1.50",
         -1,
         -1.5,
         {0, 0, 0, 0, 0, 0, 0xF8, 0xBF},
         true,
         0},
        {"real 2", RealValue::create(2.0), ValueType::Real, L"2.00", 2, 2.0, {0, 0, 0, 0, 0, 0, 0, 0x40}, true, 0},
        {"real 3.14159",
         RealValue::create(3.14159),
         ValueType::Real,
         L"3.14",
         3,
         3.14159,
         {0x6E, 0x86, 0x1B, 0xF0, 0xF9, 0x21, 0x09, 0x40},
         true,
         0},
        {"real 0", RealValue::create(0.0), ValueType::Real, L"0.00", 0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"true", BooleanValue::create(true), ValueType::Boolean, L"1", 1, 0.0, {1}, true, 0},
        {"false", BooleanValue::create(false), ValueType::Boolean, L"0", 0, 0.0, {0}, false, 0},
        // Containers answer the scalar questions for their first element or member (but not getReal).
        {"array [\"12x\", 5]",
         array({StringValue::create(L"12x"), NumberValue::create(5)}),
         ValueType::Array,
         L"12x",
         12,
         0.0,
         {'1', 0, 0, 0, '2', 0, 0, 0, 'x', 0, 0, 0},
         true,
         2},
        {"array [false, true]",
         array({BooleanValue::create(false), BooleanValue::create(true)}),
         ValueType::Array,
         L"0",
         0,
         0.0,
         {0},
         false,
         2},
        {"empty array", array({}), ValueType::Array, L"", 0, 0.0, {}, false, 0},
        {"record {a:7, b:\"y\"}",
         record({{L"a", NumberValue::create(7)}, {L"b", StringValue::create(L"y")}}),
         ValueType::Record,
         L"7",
         7,
         0.0,
         {7, 0, 0, 0, 0, 0, 0, 0},
         true,
         0},
        {"record {a:\"x\", b:\"y\"}",
         record({{L"a", StringValue::create(L"x")}, {L"b", StringValue::create(L"y")}}),
         ValueType::Record,
         L"x",
         0,
         0.0,
         {'x', 0, 0, 0},
         true,
         0},
        {"empty record", record({}), ValueType::Record, L"", 0, 0.0, {}, false, 0},
    };
    for (const AccessorRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.value->getType(), row.type);
        // Null belongs to the kind alone: an empty string, array or record is not null although
        // its other answers look the same.
        EXPECT_EQ(row.value->isNull(), row.type == ValueType::Null);
        EXPECT_EQ(row.value->getString(), row.string);
        EXPECT_EQ(row.value->getNumber(), row.number);
        // Exact comparison is right here, since every expected real is either the literal the
        // value was made from or a whole number a double holds exactly, such as -2^63.
        EXPECT_EQ(row.value->getReal(), row.real);
        EXPECT_EQ(bytesOf(row.value->getData()), row.data);
        EXPECT_EQ(row.value->getBoolean(), row.boolean);
        EXPECT_EQ(row.value->getCount(), row.count);
    }
}

// One sign may come first, then digits up to the first other character, so "12 34" gives 12. No
// spaces are skipped and a second sign ends the reading, so " 5" and "+-5" give 0.
TEST(Value, StringToNumberReadsLeadingDecimalAndSaturates)
{
    // The limits are tried exactly and one beyond. The last case is -10 * 2^64, which a 64-bit sum
    // that wraps round would turn into 0 instead of the minimum.
    const std::pair<const wchar_t*, int64_t> cases[] = {
        {L"123", 123},
        {L"-0", 0},
        {L"007", 7},
        {L"12 34", 12},
        {L"abc", 0},
        {L"-", 0},
        {L"+-5", 0},
        {L" 5", 0},
        {L"9223372036854775807", int64Max},
        {L"9223372036854775808", int64Max},
        {L"99999999999999999999999999", int64Max},
        {L"-9223372036854775808", int64Min},
        {L"-9223372036854775809", int64Min},
        {L"-184467440737095516160", int64Min},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringValue::create(text)->getNumber(), expected) << std::string(text, text + wcslen(text));
}

// Converting a double outside the int64 range is undefined in C++, so the limits, the infinities
// and NaN need answers of their own.
TEST(Value, RealToNumberTruncatesAndSaturates)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // 9007199254740993 is 2^53 + 1, which no double holds, so the literal itself becomes 2^53.
    // 9223372036854775808.0 is 2^63, one above the maximum, and is also what the maximum rounds to
    // as a double; a check for "greater than the maximum" would let it through. -2^63 fits
    // exactly.
    const std::pair<double, int64_t> cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {9007199254740993.0, 9007199254740992},
        {1e300, int64Max},
        {9223372036854775808.0, int64Max},
        {-9223372036854775808.0, int64Min},
        {-1e300, int64Min},
        {infinity, int64Max},
        {-infinity, int64Min},
        {std::nan(""), 0},
    };
    for (const auto& [real, expected] : cases)
        EXPECT_EQ(RealValue::create(real)->getNumber(), expected) << real;
}

// The two lookups fail differently: getAt gives an empty reference that must be tested before use,
// while getMember gives a null value that can be used at once.
TEST(Value, ElementAndMemberLookupNeverGivesEmptyMembers)
{
    const TCRefPtr<Value> text = StringValue::create(L"AB");
    // The elements of a string are its character codes as numbers, so "AB" gives 65 and 66.
    EXPECT_EQ(text->getAt(0)->getType(), ValueType::Number);
    EXPECT_EQ(text->getAt(0)->getNumber(), 65);
    EXPECT_EQ(text->getAt(1)->getNumber(), 66);
    EXPECT_FALSE(text->getAt(2));
    EXPECT_FALSE(text->getAt(-1));

    const TCRefPtr<Value> element = NumberValue::create(1);
    const TCRefPtr<Value> list = array({element});
    // Comparing pointers shows that the array gives back the element itself and not a copy.
    EXPECT_EQ(list->getAt(0).get(), element.get());
    EXPECT_FALSE(list->getAt(1));
    EXPECT_FALSE(list->getAt(-1));

    // Scalars and arrays have no elements or members: elements are empty, members are null.
    for (const TCRefPtr<Value>& scalar : {NullValue::create(), NumberValue::create(3), BooleanValue::create(true)})
        EXPECT_FALSE(scalar->getAt(0));
    // The string and the array belong here too: they have elements, but no members.
    for (const TCRefPtr<Value>& notRecord : {NullValue::create(), text, list, RealValue::create(1.0)}) {
        const TCRefPtr<Value> member = notRecord->getMember(L"a");
        // The reference must be there before isNull() is called through it.
        ASSERT_TRUE(member);
        EXPECT_TRUE(member->isNull());
    }

    const TCRefPtr<Value> first = NumberValue::create(1);
    const TCRefPtr<Value> rec =
        record({{L"ab", first}, {L"a", NumberValue::create(2)}, {L"ab", NumberValue::create(3)}});
    // The third member has the same name and the value 3; comparing the object shows which of the
    // two was found.
    EXPECT_EQ(rec->getMember(L"ab").get(), first.get()) << "the first of two equal names";
    EXPECT_EQ(rec->getMember(L"a")->getNumber(), 2) << "exact length, not a prefix";
    // These differ from the names by case, by length or by being empty. The cast gives the null
    // pointer the type of the other entries, which the list needs to deduce its own.
    for (const wchar_t* missing : {L"A", L"AB", L"abc", L"", static_cast<const wchar_t*>(nullptr)}) {
        const TCRefPtr<Value> member = rec->getMember(missing);
        ASSERT_TRUE(member);
        EXPECT_TRUE(member->isNull());
    }
}

TEST(Value, ArrayChangesInPlace)
{
    const TCRefPtr<Value> list = array({NumberValue::create(0), NumberValue::create(1)});
    list->append(NumberValue::create(2));
    list->append(TCRefPtr<Value>()); // held as null, so no reader meets an empty element
    EXPECT_EQ(list->toJSON(), L"[ 0, 1, 2, null ]");
    list->removeAt(1);
    EXPECT_EQ(list->toJSON(), L"[ 0, 2, null ]");
    // With three elements left, 3 is just past the end and -1 just before the start; both must
    // leave the array alone.
    list->removeAt(3);
    list->removeAt(-1);
    EXPECT_EQ(list->getCount(), 3u);
    // Each removal moves the rest down, so taking index 0 three times empties the array.
    list->removeAt(0);
    list->removeAt(0);
    list->removeAt(0);
    // The opening and the closing bracket each bring a space, so an empty array has two.
    EXPECT_EQ(list->toJSON(), L"[  ]");

    // Changing calls on values that hold no elements or members do nothing.
    for (const TCRefPtr<Value>& scalar : {NullValue::create(), StringValue::create(L"x"), NumberValue::create(5)}) {
        // The JSON text taken before the calls would show a change in the value, and the count one
        // in its elements.
        const std::wstring before = scalar->toJSON();
        scalar->append(NumberValue::create(1));
        scalar->removeAt(0);
        scalar->setMember(L"a", NumberValue::create(1));
        EXPECT_EQ(scalar->toJSON(), before);
        EXPECT_EQ(scalar->getCount(), 0u);
    }
    const TCRefPtr<Value> rec = record({});
    // An appended value has no name, so a record ignores it.
    rec->append(NumberValue::create(1));
    EXPECT_EQ(rec->toJSON(), L"{  }");
}

TEST(Value, SetMemberReplacesInPlaceOrAppends)
{
    const TCRefPtr<Value> old = StringValue::create(L"old");
    const TCRefPtr<Value> rec = record({{L"a", NumberValue::create(1)}, {L"b", old}, {L"c", NumberValue::create(3)}});
    // One reference is held here and one by the record; those of the helper's lists are already
    // gone.
    EXPECT_EQ(old->refCount(), 2u);
    rec->setMember(L"b", NumberValue::create(20));
    EXPECT_EQ(old->refCount(), 1u) << "the replaced value is released";
    rec->setMember(L"d", BooleanValue::create(true));
    // Stores the text as a string value, so member "a" changes its kind from number to string but
    // keeps its place.
    rec->setMemberText(L"a", L"text");
    // An empty reference is stored as a null value, so the name still appears in the JSON.
    rec->setMember(L"e", TCRefPtr<Value>());
    // Without a name there is nothing to replace or add, and the 9 is missing from the text below.
    rec->setMember(nullptr, NumberValue::create(9));
    // "a" and "b" keep their places, while the new names "d" and "e" follow in the order they were
    // set.
    EXPECT_EQ(rec->toJSON(), L"{ \"a\": \"text\", \"b\": 20, \"c\": 3, \"d\": true, \"e\": null }");
    EXPECT_EQ(rec->getMember(L"a")->getType(), ValueType::String);
}

TEST(Value, ContainersHoldAndReleaseTheirChildren)
{
    const TCRefPtr<Value> element = NumberValue::create(1);
    const TCRefPtr<Value> name = StringValue::create(L"n");
    {
        // The inner scope ends the life of the array, the record and this list together, so the
        // counts after it show whether a reference was left behind.
        TCRefPtr<Value> elements[] = {element, element};
        const TCRefPtr<Value> list = ArrayValue::create(elements, 2);
        EXPECT_EQ(element->refCount(), 5u); // ours, the two in `elements`, two held by the array
        // With a count of 1 only the first element and the one name are taken.
        const TCRefPtr<Value> rec = RecordValue::create(elements, &name, 1);
        EXPECT_EQ(name->refCount(), 2u);
        EXPECT_EQ(ArrayValue::create(elements, 0)->getCount(), 0u);
        // A null pointer gives an empty array whatever the count says, so the 3 is not used to
        // read anything.
        EXPECT_EQ(ArrayValue::create(nullptr, 3)->getCount(), 0u);
    }
    // Back to the single reference held by this test.
    EXPECT_EQ(element->refCount(), 1u);
    EXPECT_EQ(name->refCount(), 1u);
}

TEST(Value, RecordNamesAreAlwaysWrittenAsStrings)
{
    // JSON allows only strings as names, so the number 5 becomes "5" and an empty reference
    // becomes the empty name.
    TCRefPtr<Value> names[] = {NumberValue::create(5), TCRefPtr<Value>()};
    TCRefPtr<Value> values[] = {BooleanValue::create(true), TCRefPtr<Value>()};
    const TCRefPtr<Value> rec = RecordValue::create(values, names, 2);
    EXPECT_EQ(rec->toJSON(), L"{ \"5\": true, \"\": null }");
    // The lookup uses the converted name, so the member is found by the text "5".
    EXPECT_TRUE(rec->getMember(L"5")->getBoolean());
}

TEST(Value, Equals)
{
    struct Case {
        const char* label;
        TCRefPtr<Value> left, right;
        bool expected;
    };
    // Null equals just null or an empty reference. With a string on either side the texts decide:
    // 5 equals "5" but not "05", and 1.5 equals "1.50" because a real has two decimals as text.
    // The other pairs agree as integers: 1.5 and 1.2 are both 1, true is 1, [3] answers 3 for its
    // first element, and [] and {} both answer 0.
    const Case cases[] = {
        {"null, null", NullValue::create(), NullValue::create(), true},
        {"null, empty reference", NullValue::create(), TCRefPtr<Value>(), true},
        {"null, 0", NullValue::create(), NumberValue::create(0), false},
        {"0, null", NumberValue::create(0), NullValue::create(), false},
        {"\"\", null", StringValue::create(L""), NullValue::create(), false},
        {"\"5\", 5", StringValue::create(L"5"), NumberValue::create(5), true},
        {"5, \"5\"", NumberValue::create(5), StringValue::create(L"5"), true},
        {"\"05\", 5", StringValue::create(L"05"), NumberValue::create(5), false},
        {"\"abc\", \"ABC\"", StringValue::create(L"abc"), StringValue::create(L"ABC"), false},
        {"\"abc\", \"abc\"", StringValue::create(L"abc"), StringValue::create(L"abc"), true},
        {"1.5, 1.2 (as integers)", RealValue::create(1.5), RealValue::create(1.2), true},
        {"1.5, 2.5", RealValue::create(1.5), RealValue::create(2.5), false},
        {"1.5, \"1.50\"", RealValue::create(1.5), StringValue::create(L"1.50"), true},
        {"1.5, \"1.5\"", RealValue::create(1.5), StringValue::create(L"1.5"), false},
        {"true, 1", BooleanValue::create(true), NumberValue::create(1), true},
        {"[3], 3", array({NumberValue::create(3)}), NumberValue::create(3), true},
        {"[], {}", array({}), record({}), true},
        {"true, \"1\"", BooleanValue::create(true), StringValue::create(L"1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The result is itself a value of kind Boolean. It must be there even when the right side
        // is an empty reference.
        const TCRefPtr<Value> result = c.left->equals(c.right);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->getType(), ValueType::Boolean);
        EXPECT_EQ(result->getBoolean(), c.expected);
    }
}

TEST(Value, ScalarsToJSON)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The double nearest 0.005 lies slightly above it and rounds up to 0.01. 123456789.125 is held
    // exactly, a true tie between .12 and .13, and goes to the even digit.
    const std::pair<TCRefPtr<Value>, std::wstring> cases[] = {
        {NullValue::create(), L"null"},
        {BooleanValue::create(true), L"true"},
        {BooleanValue::create(false), L"false"},
        {NumberValue::create(-42), L"-42"},
        {NumberValue::create(int64Max), L"9223372036854775807"},
        {NumberValue::create(int64Min), L"-9223372036854775808"},
        {RealValue::create(3.14159), L"3.14"},
        {RealValue::create(2.0), L"2.00"},
        {RealValue::create(-1.5), L"-1.50"},
        {RealValue::create(0.005), L"0.01"},
        {RealValue::create(123456789.125), L"123456789.12"},
        // JSON has no NaN or infinity.
        {RealValue::create(std::nan("")), L"null"},
        {RealValue::create(infinity), L"null"},
        {RealValue::create(-infinity), L"null"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value->toJSON(), expected);

    // Large magnitudes keep every digit rather than being cut.
    const std::wstring huge = RealValue::create(1e300)->toJSON();
    // 1e300 has 301 digits before the point; the point and two decimals make 304.
    EXPECT_EQ(huge.size(), 304u);
    EXPECT_EQ(huge.substr(0, 4), L"1000");
    EXPECT_EQ(huge.substr(huge.size() - 3), L".00");
}

TEST(Value, StringEscapes)
{
    // The text with a zero character is given its length of 3, since a plain literal would end at
    // the zero. JSON permits "/" to stand unescaped, but here it gets a backslash. The emoji is a
    // single wchar_t on Linux, so it needs no pair of surrogates. The runs of 40, 17 and 16
    // characters stand before, between and after two escapes, so a piece lost or doubled at a join
    // shows.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain", L"\"plain\""},
        {L"\"\\/", L"\"\\\"\\\\\\/\""},
        {L"\b\f\n\r\t", L"\"\\b\\f\\n\\r\\t\""},
        // Other control characters have no short escape.
        {std::wstring(L"a\0b", 3), L"\"a\\u0000b\""},
        {L"\x01\x1f\x0b", L"\"\\u0001\\u001f\\u000b\""},
        // Everything else is written as the character it is.
        {L"\x7f\u00e9\u20ac\U0001F600 ", L"\"\x7f\u00e9\u20ac\U0001F600 \""},
        {L"", L"\"\""},
        // Long plain runs around escapes go in whole.
        {std::wstring(40, L'x') + L"\n" + std::wstring(17, L'y') + L"/" + std::wstring(16, L'z'),
         L"\"" + std::wstring(40, L'x') + L"\\n" + std::wstring(17, L'y') + L"\\/" + std::wstring(16, L'z') + L"\""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringValue::create(text)->toJSON(), expected);
}

TEST(Value, ContainersToJSON)
{
    EXPECT_EQ(array({})->toJSON(), L"[  ]");
    EXPECT_EQ(record({})->toJSON(), L"{  }");
    EXPECT_EQ(array({NumberValue::create(1), StringValue::create(L"a"), NullValue::create()})->toJSON(),
              L"[ 1, \"a\", null ]");
    const TCRefPtr<Value> nested = record({
        {L"z", NumberValue::create(1)},
        {L"a\"/", array({BooleanValue::create(true), record({})})},
        {L"m", RealValue::create(0.5)},
    });
    // The order is that of insertion, not of the alphabet. Names are escaped like any other
    // string, and the empty record keeps its two spaces inside the array.
    EXPECT_EQ(nested->toJSON(), L"{ \"z\": 1, \"a\\\"\\/\": [ true, {  } ], \"m\": 0.50 }");
}
