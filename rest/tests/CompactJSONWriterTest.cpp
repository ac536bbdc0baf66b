/*
 * Checks that parsed JSON is written back without white space and with its numbers intact, that
 * reals survive being written and parsed, and that a record gives its members by position.
 */
#include "rest/CompactJSONWriter.h"

#include "rest/JSONParser.h"
#include "rest/RealValue.h"
#include "rest/RecordValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using cpplib::TCRefPtr;
using cpprestlib::Value;

TCRefPtr<Value> parse(const wchar_t* text)
{
    TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    return parser->parse(text);
}

TEST(CompactJSONWriter, NoWhiteSpaceAndExactNumbers)
{
    const wchar_t* text = LR"({"a": [1, -9223372036854775808, 18446744073709551615, 0.1, 1e+300, 2.5e-7],)"
                          LR"( "b": {"c d": "x\"y\n\u00e9"}, "e": true, "f": false, "g": null, "h": []})";
    EXPECT_EQ(cpprestlib::writeCompactJSON(*parse(text)),
              LR"({"a":[1,-9223372036854775808,18446744073709551615,0.1,1e+300,2.5e-07],)"
              L"\"b\":{\"c d\":\"x\\\"y\\n\u00e9\"},\"e\":true,\"f\":false,\"g\":null,\"h\":[]}");
}

TEST(CompactJSONWriter, RealsReadBackAsTheSameDouble)
{
    for (const double real : {0.1, 1.0 / 3.0, 1672628645.678, -2.2250738585072014e-308, 1.7976931348623157e308}) {
        const std::wstring written = cpprestlib::writeCompactJSON(*cpprestlib::RealValue::create(real));
        EXPECT_EQ(parse(written.c_str())->getReal(), real) << std::string(written.begin(), written.end());
    }
    // JSON has no notation for NaN or infinity, so both become null.
    EXPECT_EQ(cpprestlib::writeCompactJSON(*cpprestlib::RealValue::create(std::nan(""))), L"null");
    EXPECT_EQ(cpprestlib::writeCompactJSON(*cpprestlib::RealValue::create(-INFINITY)), L"null");
}

TEST(RecordValue, MembersByPosition)
{
    // The names are out of alphabetical order, which tells the order of the text from a sorted
    // one.
    const TCRefPtr<Value> value = parse(LR"({"z": 1, "a": "two"})");
    const auto& record = static_cast<const cpprestlib::RecordValue&>(*value);
    ASSERT_EQ(record.memberCount(), 2u);
    EXPECT_EQ(record.memberNameAt(0), L"z");
    EXPECT_EQ(record.memberNameAt(1), L"a");
    EXPECT_EQ(record.memberValueAt(1)->getString(), L"two");
}

} // namespace
