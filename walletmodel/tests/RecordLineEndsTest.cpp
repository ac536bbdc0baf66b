/*
 * Checks the conversion of line ends between stored text and the model's text, with one table of
 * inputs and expected results for each direction.
 */
#include "walletmodel/RecordLineEnds.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordLineEndsTest, ReadingTurnsEveryLineEndIntoLineFeed)
{
    // In "a\r\r\nb" the first return stands alone and the second belongs to a pair, so two line
    // feeds result.
    const struct {
        const char* stored;
        const char* model;
    } cases[] = {
        {"one\r\ntwo", "one\ntwo"}, {"one\rtwo\r", "one\ntwo\n"}, {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},       {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordLineEnds::toModel(c.stored), c.model) << c.stored;
}

TEST(RecordLineEndsTest, WritingDropsCarriageReturnsAndDoublesLineFeeds)
{
    const struct {
        const char* model;
        const char* stored;
    } cases[] = {
        {"one\ntwo\r", "one\r\ntwo"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"\n\n", "\r\n\r\n"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordLineEnds::toRecord(c.model), c.stored) << c.model;
}

} // namespace
