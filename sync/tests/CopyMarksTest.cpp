#include "sync/CopyMarks.h"
#include "sync/DescentEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

using Sync::CopyMarks;

TEST(CopyMarks, EachWriteIsRememberedByItsSuccessors)
{
    CopyMarks marks;
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(marks.newest(), 0u);
    EXPECT_FALSE(marks.contains(0));

    const uint64_t first = CopyMarks::newMark(), second = CopyMarks::newMark();
    ASSERT_NE(first, second);
    const CopyMarks once = marks.after(first);
    const CopyMarks twice = once.after(second);
    EXPECT_EQ(twice.newest(), second);
    EXPECT_TRUE(twice.contains(first));
    // A copy written apart from the first write never holds it.
    EXPECT_FALSE(marks.after(second).contains(first));

    const std::vector<uint8_t> bytes = twice.toBytes();
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.newest(), second);
    EXPECT_TRUE(read.contains(first));
}

TEST(CopyMarks, KeepTheNewestOnly)
{
    CopyMarks marks;
    const uint64_t oldest = CopyMarks::newMark();
    marks = marks.after(oldest);
    for (size_t i = 0; i < CopyMarks::kKept; ++i)
        marks = marks.after(CopyMarks::newMark());
    EXPECT_FALSE(marks.contains(oldest));
    EXPECT_EQ(marks.toBytes().size(), CopyMarks::kMaxMarkBytes);
}

TEST(CopyMarks, OtherBytesAreNoMarks)
{
    // What a last-sync copy keeps in the same place: two commit counts.
    const uint8_t counts[8] = {4, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_TRUE(CopyMarks::fromBytes(counts, sizeof counts).empty());
    // Marks cut short, or more than are ever kept.
    std::vector<uint8_t> bytes = CopyMarks().after(7).after(9).toBytes();
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).empty());
    bytes[4] = 0xff;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).empty());
}

namespace {

using Sync::CopyWrite;
using Sync::DescentEvidence;
using Sync::WriterCounts;

// The file after a write by `writer`, numbered one above its last.
CopyMarks written(const CopyMarks& file, uint64_t writer)
{
    return file.after(CopyWrite{CopyMarks::newMark(), writer, file.counts().countOf(writer) + 1, {}});
}

DescentEvidence evidenceOf(const CopyMarks& copy, uint64_t writer)
{
    DescentEvidence evidence;
    evidence.writer = writer;
    evidence.copyMark = copy.newest();
    evidence.copyCounts = copy.counts();
    return evidence;
}

} // namespace

TEST(WriterCounts, ACopyAwayForAThousandWritesIsStillAnAncestor)
{
    const uint64_t laptop = WriterCounts::newWriter(), desk = WriterCounts::newWriter();
    const CopyMarks seen = written(CopyMarks(), laptop);
    CopyMarks file = seen;
    for (int i = 0; i < 1000; ++i)
        file = written(file, desk);
    EXPECT_FALSE(file.contains(seen.newest()));
    const std::vector<uint8_t> bytes = file.toBytes();
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(read.counts().includes(seen.counts()));
    EXPECT_TRUE(evidenceOf(seen, laptop).isAncestorOf(read, false));
    // A copy written apart from the laptop's last write holds less of the laptop's.
    const CopyMarks apart = written(seen, desk);
    EXPECT_FALSE(evidenceOf(written(seen, laptop), laptop).isAncestorOf(apart, false));
}

TEST(WriterCounts, AVersionThatKeepsOnlyMarksLeavesThemTrueOrUnreadable)
{
    const uint64_t writer = WriterCounts::newWriter();
    const CopyMarks ours = written(CopyMarks(), writer);
    // The older version writes its longer list of marks over the start of the counts.
    std::vector<uint8_t> bytes = ours.toBytes();
    const std::vector<uint8_t> marksOnly = CopyMarks().after(ours.newest()).after(CopyMarks::newMark()).toBytes();
    std::copy(marksOnly.begin(), marksOnly.end(), bytes.begin());
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(read.counts().empty());
    // The marks then decide.
    EXPECT_TRUE(evidenceOf(ours, writer).isAncestorOf(read, false));
}

TEST(DescentEvidence, IsReadBackAndOtherBytesAreNone)
{
    const uint64_t writer = WriterCounts::newWriter();
    DescentEvidence evidence = evidenceOf(written(CopyMarks(), writer), writer);
    evidence.counts[0] = 7;
    evidence.counts[1] = 9;
    evidence.wroteCopy = true;
    evidence.time = 1700000000;
    const std::vector<uint8_t> bytes = evidence.toBytes();
    const std::optional<DescentEvidence> read = DescentEvidence::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toBytes(), bytes);
    EXPECT_FALSE(DescentEvidence::fromBytes(bytes.data(), bytes.size() - 1));
    const uint8_t counts[8] = {4, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_FALSE(DescentEvidence::fromBytes(counts, sizeof counts));
}

TEST(DescentEvidence, AFileWithoutMarksFollowsOnlyWhereAWriterKeepsNone)
{
    const uint64_t writer = WriterCounts::newWriter();
    const DescentEvidence evidence = evidenceOf(written(CopyMarks(), writer), writer);
    // A backup of a local wallet put in the folder has no marks.
    EXPECT_FALSE(evidence.isAncestorOf(CopyMarks(), false));
    EXPECT_TRUE(evidence.isAncestorOf(CopyMarks(), true));
}
