/*
 * Tests the attributed string's two halves: how its text divides into paragraphs, and how its
 * attributes divide into runs. The run tests change attributes or insert text and then look at the
 * run lengths, since equal neighbours are expected to join and unequal ones to stay apart. Text
 * ranges are written as location and length throughout.
 */
#include "Tern/AttributedStringUtilities.h"
#include "Tern/TernAttributes.h"

#include <gtest/gtest.h>

using namespace tern;

namespace {

// Stored as an int, the type that as<int> asks for when the runs are read back.
AttributeValue number(int n) { return AttributeValue::of(n); }

} // namespace

TEST(AttributedString, ParagraphRanges)
{
    struct Case {
        QString text;
        std::vector<TextRange> paragraphs;
    } cases[] = {
        {QStringLiteral("a\u2029b"), {{0, 2}, {2, 1}}},
        {QStringLiteral("\u200B\n"), {{0, 2}}},
        {QStringLiteral("a\r\nb"), {{0, 3}, {3, 1}}},
        {QStringLiteral("a\u2028b"), {{0, 3}}},
        {QStringLiteral("a\rb\n\nc"), {{0, 2}, {2, 2}, {4, 1}, {5, 1}}},
    };
    for (const Case& c : cases) {
        const AttributedString string(c.text);
        std::vector<TextRange> found;
        // Each query starts where the last range ended, so the ranges must follow on without gaps.
        // An empty range would keep the loop in place for ever.
        for (qsizetype at = 0; at < string.length(); at = found.back().end())
            found.push_back(string.paragraphRange({at, 1}));
        EXPECT_EQ(found, c.paragraphs) << c.text.toStdString();
    }
    // The middle of a CR LF pair belongs to the paragraph it ends.
    EXPECT_EQ(AttributedString(QStringLiteral("a\r\nb")).paragraphRange({2, 0}), (TextRange{0, 3}));

    // The paragraphs are {0, 2}, {2, 1} and {3, 2}; the middle one holds nothing but its separator
    // and is left out.
    EXPECT_EQ(nonEmptyParagraphRanges(AttributedString(QStringLiteral("a\u2029\u2029bc"))),
              (std::vector<TextRange>{{0, 2}, {3, 2}}));
    EXPECT_TRUE(nonEmptyParagraphRanges(AttributedString()).empty());
}

TEST(AttributedString, SetReplacesAndAddKeeps)
{
    AttributedString string(QStringLiteral("abcd"), Attributes{{QStringLiteral("k"), number(1)}});
    // Splits the string into a, bc and d, where bc carries both keys.
    string.addAttribute(QStringLiteral("j"), number(2), {1, 2});
    EXPECT_EQ(string.runs().size(), 3u);
    EXPECT_EQ(string.attributesAt(1).size(), 2u);
    // Setting replaces the whole attribute set, so k disappears and the three runs become equal
    // and join.
    string.setAttributes(Attributes{{QStringLiteral("j"), number(2)}}, {0, 4});
    ASSERT_EQ(string.runs().size(), 1u);
    EXPECT_FALSE(string.attributesAt(0).value(QStringLiteral("k")));

    // Equal neighbours join, also after insertion.
    string.insert(2, AttributedString(QStringLiteral("xy"), Attributes{{QStringLiteral("j"), number(2)}}));
    EXPECT_EQ(string.string(), QStringLiteral("abxycd"));
    EXPECT_EQ(string.runs().size(), 1u);
    EXPECT_EQ(string.attributedSubstring({1, 3}).string(), QStringLiteral("bxy"));
}

TEST(AttributedString, EnumerationCollectsFirstAndSkipsOtherTypes)
{
    AttributedString string(QStringLiteral("abc"));
    string.addAttribute(QuoteStripeAttribute::key(), AttributeValue::of(QuoteStripeAttribute{Qt::red, 1, 2, {0}}),
                        {0, 1});
    // Same key, but a value of another type, which a typed enumeration has to pass over.
    string.addAttribute(QuoteStripeAttribute::key(), AttributeValue::of(QStringLiteral("not stripes")), {1, 1});
    std::vector<TextRange> seen;
    enumerateTypedAttribute<QuoteStripeAttribute>(
        string, QuoteStripeAttribute::key(), {0, 3}, [&](const QuoteStripeAttribute&, TextRange range) {
            seen.push_back(range);
            // Changes while enumerating do not change what is enumerated.
            string.addAttribute(QuoteStripeAttribute::key(), AttributeValue::of(QuoteStripeAttribute{}), {0, 3});
        });
    // The callback has put stripes on the whole string by now, so an enumeration that followed the
    // changes would have reported further ranges.
    EXPECT_EQ(seen, (std::vector<TextRange>{{0, 1}}));
    EXPECT_EQ(
        attributeRanges(AttributedString(QStringLiteral("ab")), QStringLiteral("k"), {0, 2}, AttributePresence::absent),
        (std::vector<TextRange>{{0, 2}}));
}

TEST(AttributedString, ChangesJoinEqualNeighboursAndNoOthers)
{
    // Runs of one character each, with "k" set to the given numbers; the change sets k = 1.
    struct Case {
        std::vector<int> before;
        bool set; // setAttributes, else addAttribute
        TextRange range;
        // In the first case k becomes 1, 1, 1, 2, 1: the changed character joins both neighbours
        // into a run of 3, and the rest stays split. In the last case the range is empty, so k
        // stays 2.
        std::vector<std::pair<qsizetype, int>> after; // length and k of each run
    } cases[] = {
        {{1, 2, 1, 2, 1}, true, {1, 1}, {{3, 1}, {1, 2}, {1, 1}}},
        {{1, 2, 1, 2, 1}, false, {3, 1}, {{1, 1}, {1, 2}, {3, 1}}},
        {{2, 1, 2}, false, {0, 3}, {{3, 1}}},
        {{2, 1, 2}, true, {0, 1}, {{2, 1}, {1, 2}}},
        {{2, 1, 2}, false, {2, 1}, {{1, 2}, {2, 1}}},
        {{2, 2}, false, {1, 0}, {{2, 2}}},
    };
    for (const Case& c : cases) {
        AttributedString string;
        for (int k : c.before)
            string.append(AttributedString(QStringLiteral("x"), Attributes{{QStringLiteral("k"), number(k)}}));
        // With k as the only key, setting and adding give the same values, so the flag only
        // chooses which of the two is tested.
        if (c.set)
            string.setAttributes(Attributes{{QStringLiteral("k"), number(1)}}, c.range);
        else
            string.addAttribute(QStringLiteral("k"), number(1), c.range);
        std::vector<std::pair<qsizetype, int>> runs;
        // The dereference relies on every run having an int under k.
        for (const AttributedString::Run& run : string.runs())
            runs.emplace_back(run.length, *run.attributes.as<int>(QStringLiteral("k")));
        EXPECT_EQ(runs, c.after) << c.range.location << "+" << c.range.length << (c.set ? " set" : " add");
    }

    // Inserting a run equal to both neighbours makes one run of all three.
    AttributedString string(QStringLiteral("ab"), Attributes{{QStringLiteral("k"), number(1)}});
    string.addAttribute(QStringLiteral("k"), number(2), {1, 1});
    // The x has k = 2 like the b after it, while the a before it has k = 1, so it joins b and the
    // runs are a and xb.
    string.insert(1, AttributedString(QStringLiteral("x"), Attributes{{QStringLiteral("k"), number(2)}}));
    ASSERT_EQ(string.runs().size(), 2u);
    EXPECT_EQ(string.runs().back().length, 2);
}
