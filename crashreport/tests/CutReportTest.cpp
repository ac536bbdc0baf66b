/*
 * Checks how a report whose writing stopped at some byte is made into valid JSON again. Each row
 * gives the text as it was cut and the text expected back, compared byte by byte, spaces included.
 */
#include "crashreport/reports/NightjarCutReport.h"

#include <gtest/gtest.h>

namespace {

// Both texts are plain JSON, so a row can be read without running anything.
struct Cut {
    const char* written;
    const char* completed; // nullptr: nothing to keep
};

// What a report cut at any byte keeps: every member and element that was whole.
const Cut kCuts[] = {
    {"", nullptr},
    {"  ", nullptr},
    {"{", "{}"},
    {R"({"rep)", "{}"},
    {R"({"report":)", "{}"},
    {R"({"report":{"id":"A1)", R"({"report":{}})"},
    {R"({"report":{"id":"A1"})", R"({"report":{"id":"A1"}})"},
    {R"({"a":1,"b":)", R"({"a":1})"},
    {R"({"a":[1,2,3)", R"({"a":[1,2]})"},
    {R"({"a":[1,2,3,)", R"({"a":[1,2,3]})"},
    {R"({"a":tr)", "{}"},
    {R"({"a":true})", R"({"a":true})"},
    {R"({"a":"x\"}],y","b":[{"c":null},{"d":"\u00)", R"({"a":"x\"}],y","b":[{"c":null},{}]})"},
    {R"({"a":{"b":{"c":[[]]}},"d":{"e":)", R"({"a":{"b":{"c":[[]]}},"d":{}})"},
    {"{\n  \"a\" : 1 ,\n  \"b\" : [ \"x\" ,", "{\n  \"a\" : 1 ,\n  \"b\" : [ \"x\"]}"},
};

// A number is whole only when something follows it: in [1,2,3 the 3 could be the start of 34 and
// is dropped, while [1,2,3, keeps it. A key without its value goes too, and then the open brackets
// are closed from the inside out.
TEST(CutReport, KeepsEveryWholeElementAndClosesWhatIsOpen)
{
    for (const Cut& cut : kCuts) {
        const std::optional<QByteArray> completed = NightjarCompleteCutReport(cut.written);
        // Without an opening brace there is nothing to complete, so no value is expected, which
        // differs from an empty "{}".
        if (!cut.completed) {
            EXPECT_FALSE(completed) << cut.written;
            continue;
        }
        ASSERT_TRUE(completed) << cut.written;
        EXPECT_EQ(completed->toStdString(), cut.completed) << cut.written;
    }
}

} // namespace
