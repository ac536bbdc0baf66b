#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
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
    // Every write puts down its list of conflict copies, empty or not.
    EXPECT_EQ(marks.toBytes().size(), CopyMarks::kMaxMarkBytes + Sync::CopyOrigins::kHeaderSize);
}

TEST(CopyMarks, OtherBytesAreNoMarks)
{
    // What a last-sync copy keeps in the same place: two commit counts.
    const uint8_t counts[8] = {4, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_TRUE(CopyMarks::fromBytes(counts, sizeof counts).empty());
    // Marks cut short, or more than are ever kept.
    std::vector<uint8_t> bytes = CopyMarks().after(7).after(9).toBytes();
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), 6 + 2 * 8 - 1).empty());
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
    return file.after(CopyWrite{CopyMarks::newMark(), writer, file.counts().countOf(writer) + 1, {}, {}});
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

namespace {

Sync::CopyOrigin originOf(int64_t copyId, uint8_t tag)
{
    Sync::CopyOrigin origin{copyId, 10, {}, {}};
    origin.kept.fill(tag);
    origin.copy.fill(uint8_t(tag + 1));
    return origin;
}

} // namespace

TEST(CopyOrigins, AreKeptBesideTheMarksAndCounts)
{
    Sync::CopyOrigins origins;
    origins.add(originOf(11, 0xA0));
    const CopyMarks file = written(CopyMarks().after(5), 77);
    CopyWrite write{CopyMarks::newMark(), 77, 2, {}, origins};
    const CopyMarks next = file.after(write);
    // "KCM1", three marks, the counts with their marks, then "KCO1", one entry: copy, source, kept, copy;
    // last the marks below the counts.
    std::vector<uint8_t> bytes = next.toBytes();
    const std::vector<uint8_t> counts = next.counts().toBytes();
    const size_t originsAt = 6 + 3 * 8 + counts.size();
    ASSERT_EQ(bytes.size(), originsAt + 6 + 48 + next.counts().lineBytes(next.newest()).size());
    const std::vector<uint8_t> head{'K', 'C', 'O', '1', 1, 0, 11, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin() + long(originsAt)));
    EXPECT_EQ(bytes[originsAt + 22], 0xA0);
    EXPECT_EQ(bytes[originsAt + 38], 0xA1);

    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.counts(), next.counts());
    ASSERT_NE(read.origins().find(11), nullptr);
    EXPECT_EQ(*read.origins().find(11), originOf(11, 0xA0));
    // A write of the marks alone keeps the list; the marks of an older version have none.
    EXPECT_NE(read.after(CopyMarks::newMark()).origins().find(11), nullptr);
    EXPECT_TRUE(file.origins().empty());

    // A later, shorter write goes over the start of the section: what it put down is what is read.
    const std::vector<uint8_t> shorter = file.after(CopyWrite{CopyMarks::newMark(), 77, 2, {}, {}}).toBytes();
    ASSERT_LT(shorter.size(), bytes.size());
    std::copy(shorter.begin(), shorter.end(), bytes.begin());
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).origins().empty());

    // Marks without counts (their writer kept none): the list follows the marks.
    std::vector<uint8_t> marksOnly{'K', 'C', 'M', '1', 1, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> list = origins.toBytes();
    marksOnly.insert(marksOnly.end(), list.begin(), list.end());
    const CopyMarks bare = CopyMarks::fromBytes(marksOnly.data(), marksOnly.size());
    EXPECT_EQ(bare.newest(), 5u);
    EXPECT_TRUE(bare.counts().empty());
    EXPECT_NE(bare.origins().find(11), nullptr);
}

TEST(CopyOrigins, KeepTheNewestAndRefuseOtherBytes)
{
    Sync::CopyOrigins origins;
    for (int64_t id = 1; id <= int64_t(Sync::CopyOrigins::kKept) + 1; ++id)
        origins.add(originOf(100 + id, 1));
    EXPECT_EQ(origins.entries().size(), Sync::CopyOrigins::kKept);
    EXPECT_EQ(origins.find(101), nullptr);
    EXPECT_NE(origins.find(100 + int64_t(Sync::CopyOrigins::kKept) + 1), nullptr);
    EXPECT_EQ(origins.toBytes().size(), Sync::CopyOrigins::kMaxBytes);

    std::vector<uint8_t> bytes = origins.toBytes();
    EXPECT_TRUE(Sync::CopyOrigins::fromBytes(bytes.data(), bytes.size() - 1).empty());
    // A card id of 0, or one copy listed twice, is no list.
    std::vector<uint8_t> zero = bytes;
    std::fill(zero.begin() + 6, zero.begin() + 14, 0);
    EXPECT_TRUE(Sync::CopyOrigins::fromBytes(zero.data(), zero.size()).empty());
    std::vector<uint8_t> twice = bytes;
    std::copy(twice.begin() + 6, twice.begin() + 14, twice.begin() + 6 + 48);
    EXPECT_TRUE(Sync::CopyOrigins::fromBytes(twice.data(), twice.size()).empty());
    EXPECT_EQ(Sync::CopyOrigins::fromBytes(bytes.data(), bytes.size()).entries(), origins.entries());
}

namespace {

// The counts as a version that keeps the counts without their marks leaves them: every mark unknown.
WriterCounts withoutMarks(const WriterCounts& counts)
{
    std::vector<uint8_t> bytes = counts.toBytes();
    const size_t writers = bytes[4] | size_t(bytes[5]) << 8;
    bytes.resize(6 + 16 * writers);
    size_t used = 0;
    return WriterCounts::fromBytes(bytes.data(), bytes.size(), used);
}

// The file as a version that keeps counts without their marks leaves it: the marks as they were, and
// counts whose marks read as unknown.
CopyMarks countsUnmarked(const CopyMarks& file)
{
    std::vector<uint8_t> bytes = file.toBytes();
    bytes.resize(6 + 8 * file.marks().size());
    const std::vector<uint8_t> counts = withoutMarks(file.counts()).toBytes();
    bytes.insert(bytes.end(), counts.begin(), counts.end() - 6);
    return CopyMarks::fromBytes(bytes.data(), bytes.size());
}

} // namespace

TEST(WriterCounts, ACountWhoseMarkIsUnknownProvesNothing)
{
    const uint64_t laptop = WriterCounts::newWriter(), desk = WriterCounts::newWriter();
    const CopyMarks seen = written(written(CopyMarks(), laptop), desk);
    // The same counts, each set by the write that the marks name: the same writes.
    EXPECT_TRUE(seen.counts().follows(seen.counts()));
    // The same counts with their marks lost: nothing shows they are the same writes.
    const WriterCounts unmarked = withoutMarks(seen.counts());
    EXPECT_EQ(unmarked.countOf(laptop), 1u);
    EXPECT_EQ(unmarked.markOf(laptop), 0u);
    EXPECT_FALSE(unmarked.follows(seen.counts()));
    EXPECT_FALSE(seen.counts().follows(unmarked));
    // A count above the other's holds that write, whatever its mark.
    EXPECT_TRUE(withoutMarks(written(seen, laptop).counts()).after(desk, 2).follows(seen.counts()));
}

// How many writes a copy's counts hold since a base, and whether each writer that wrote since left
// its mark: what shows that no version without counts or marks wrote between.
TEST(WriterCounts, WritesSinceABaseAndTheirMarks)
{
    const uint64_t laptop = WriterCounts::newWriter(), desk = WriterCounts::newWriter();
    const CopyMarks base = written(CopyMarks(), laptop);
    const CopyMarks later = written(written(written(base, desk), laptop), desk);
    EXPECT_EQ(later.counts().writesSince(base.counts()), 3u);
    EXPECT_EQ(base.counts().writesSince(base.counts()), 0u);
    EXPECT_EQ(later.counts().writesSince(WriterCounts()), 4u);
    EXPECT_TRUE(later.counts().marksEveryRiseSince(base.counts()));
    // A count that did not rise since needs no mark; one that rose without its mark is unknown.
    EXPECT_TRUE(withoutMarks(base.counts()).marksEveryRiseSince(base.counts()));
    EXPECT_FALSE(withoutMarks(later.counts()).marksEveryRiseSince(base.counts()));
    EXPECT_FALSE(withoutMarks(later.counts()).after(desk, 3, 7).marksEveryRiseSince(base.counts()));
}

TEST(DescentEvidence, AWriterIdIsSharedUnlessTheLocalWalletHoldsItsWrites)
{
    const uint64_t writer = WriterCounts::newWriter();
    const CopyMarks base = written(CopyMarks(), writer);
    DescentEvidence evidence = evidenceOf(base, writer);
    // The local wallet takes each write's mark before the copy does.
    const CopyMarks local = CopyMarks().after(base.newest());
    EXPECT_FALSE(evidence.writerSharedIn(base, local));
    // The same count, set by another computer's write.
    EXPECT_TRUE(evidence.writerSharedIn(written(CopyMarks(), writer), local));
    // A later count, set by a write whose mark the local wallet never took, or whose mark is unknown.
    const CopyMarks later = written(base, writer);
    EXPECT_TRUE(evidence.writerSharedIn(later, local));
    EXPECT_FALSE(evidence.writerSharedIn(later, local.after(later.newest())));
    CopyMarks unknown = CopyMarks().after(later.newest());
    const std::vector<uint8_t> counts = withoutMarks(later.counts()).toBytes();
    std::vector<uint8_t> bytes = unknown.toBytes();
    bytes.resize(6 + 8);
    bytes.insert(bytes.end(), counts.begin(), counts.end() - 6);
    unknown = CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_EQ(unknown.counts().countOf(writer), 2u);
    ASSERT_EQ(unknown.counts().markOf(writer), 0u);
    EXPECT_TRUE(evidence.writerSharedIn(unknown, local.after(later.newest())));
    // An earlier count set by a write the local wallet never took.
    evidence = evidenceOf(later, writer);
    EXPECT_TRUE(evidence.writerSharedIn(written(CopyMarks(), writer), local.after(later.newest())));
    EXPECT_FALSE(evidence.writerSharedIn(base, local.after(later.newest())));
    // An earlier count in the line of this computer's last write is its own, though the local
    // wallet, put back from before that write, holds its mark no more.
    EXPECT_FALSE(evidence.writerSharedIn(base, CopyMarks()));
    EXPECT_TRUE(evidence.writerSharedIn(written(CopyMarks(), writer), CopyMarks()));
}

// A copied home whose version keeps counts without their marks can reach this computer's count of
// the shared writer apart from it; only the marks then tell the two lines apart.
TEST(DescentEvidence, ACountOfItsWriterThatNoMarkShowsMayBeAnotherComputers)
{
    const uint64_t writer = WriterCounts::newWriter(), other = WriterCounts::newWriter();
    const CopyMarks base = written(CopyMarks(), writer);
    const CopyMarks mine = written(base, writer);
    const DescentEvidence evidence = evidenceOf(mine, writer);
    const CopyMarks apart = countsUnmarked(written(base, writer));
    ASSERT_EQ(apart.counts().countOf(writer), mine.counts().countOf(writer));
    ASSERT_EQ(apart.counts().markOf(writer), 0u);
    struct Case {
        const char* what;
        CopyMarks copy;
        bool unshown;
    };
    for (const Case& each :
         {Case{"its own write", mine, false},
          Case{"its own write, its count's mark since lost", countsUnmarked(written(mine, other)), false},
          Case{"the same count written apart", apart, true},
          Case{"the same count written apart, then by another", countsUnmarked(written(apart, other)), true},
          Case{"a later count", countsUnmarked(written(mine, writer)), false},
          Case{"a copy without its writer", written(CopyMarks(), other), false}})
        EXPECT_EQ(evidence.ownCountUnshownIn(each.copy), each.unshown) << each.what;
    // The counts of the copy written apart still seem to follow an earlier base of this writer.
    EXPECT_TRUE(apart.counts().follows(base.counts()));
}

// A copied home and its original each write their next count under the id they share, neither
// knowing of the other; the copy writes again, and its count rises past the original's write.
TEST(WriterCounts, ACountThatRoseOnAnotherLineOfItsWriterHoldsNothingOfTheOther)
{
    const uint64_t shared = WriterCounts::newWriter(), other = WriterCounts::newWriter();
    const CopyMarks before = written(CopyMarks(), other);
    const CopyMarks original = written(before, shared);
    const CopyMarks copied = written(written(before, shared), shared);
    ASSERT_GT(copied.counts().countOf(shared), original.counts().countOf(shared));
    ASSERT_TRUE(copied.counts().includes(original.counts()));
    const std::vector<uint8_t> bytes = copied.toBytes();
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_FALSE(read.counts().follows(original.counts()));
    EXPECT_FALSE(read.counts().risePastTheirLinesSince(original.counts()));
    EXPECT_FALSE(evidenceOf(original, other).isAncestorOf(read, false));
    // The original's own next writes, or another's on top of them, hold it.
    const CopyMarks onward = written(written(written(original, shared), other), shared);
    const std::vector<uint8_t> onwardBytes = onward.toBytes();
    EXPECT_TRUE(CopyMarks::fromBytes(onwardBytes.data(), onwardBytes.size()).counts().follows(original.counts()));
    // A file a version that keeps the counts' marks but none below them wrote. Where the earlier
    // counts' line was known, nothing shows that the rise is on it: a copied home of that version
    // numbers its writes on past the original's as this version's does. Where neither keeps one, a
    // count that rose holds the earlier one, as it always did.
    const size_t linesAt = bytes.size() - copied.counts().lineBytes(copied.newest()).size();
    const CopyMarks olderWrote = CopyMarks::fromBytes(bytes.data(), linesAt);
    EXPECT_FALSE(olderWrote.counts().follows(original.counts()));
    EXPECT_FALSE(evidenceOf(original, other).isAncestorOf(olderWrote, false));
    const std::vector<uint8_t> originalBytes = original.toBytes();
    const CopyMarks originalByOlder = CopyMarks::fromBytes(
        originalBytes.data(), originalBytes.size() - original.counts().lineBytes(original.newest()).size());
    EXPECT_TRUE(olderWrote.counts().follows(originalByOlder.counts()));
}

// The marks below a count reach back so far, through the file as stored; a base older than that
// proves nothing by the counts.
TEST(WriterCounts, ACountRisenPastTheMarksKeptBelowItProvesNothing)
{
    const uint64_t writer = WriterCounts::newWriter();
    const CopyMarks base = written(CopyMarks(), writer);
    CopyMarks file = base;
    const auto readBack = [](const CopyMarks& marks) {
        const std::vector<uint8_t> bytes = marks.toBytes();
        return CopyMarks::fromBytes(bytes.data(), bytes.size());
    };
    struct Case {
        size_t rise;
        bool follows;
    };
    size_t rise = 0;
    for (const Case& each : {Case{1, true}, Case{128, true}, Case{129, true}, Case{1000, true},
                             Case{WriterCounts::kLineDepth, true}, Case{WriterCounts::kLineDepth + 1, false}}) {
        for (; rise < each.rise; ++rise)
            file = written(file, writer);
        const CopyMarks read = readBack(file);
        EXPECT_EQ(read.counts().follows(base.counts()), each.follows) << each.rise;
        // Past the marks kept, only the depth of the record stands in the way.
        EXPECT_EQ(read.counts().risePastTheirLinesSince(base.counts()), !each.follows) << each.rise;
    }
    // Numbered past the count it was made on, a write shows nothing of the writes between.
    const CopyMarks past = base.after(CopyWrite{CopyMarks::newMark(), writer, 3, {}, {}});
    EXPECT_FALSE(past.counts().follows(base.counts()));
}

// Where many writers share a file, each keeps fewer marks below its count, and what is stored is
// still read back whole.
TEST(WriterCounts, ManyWritersShareTheMarksKeptBelowTheirCounts)
{
    const size_t writers = WriterCounts::kMaxLineMarks / 1000 + 1;
    std::vector<uint64_t> ids;
    CopyMarks file;
    for (size_t i = 0; i < writers; ++i) {
        ids.push_back(WriterCounts::newWriter());
        file = written(file, ids.back());
    }
    const CopyMarks base = file;
    for (int i = 0; i < 1000; ++i)
        file = written(file, ids.front());
    const std::vector<uint8_t> bytes = file.toBytes();
    EXPECT_LE(file.counts().lineBytes(file.newest()).size(), WriterCounts::kMaxLineBytes);
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_FALSE(read.counts().follows(base.counts()));
    // The part was read (not dropped as damaged): a rise within each writer's share still proves.
    const CopyMarks nearer = file;
    for (int i = 0; i < 500; ++i)
        file = written(file, ids.back());
    const std::vector<uint8_t> later = file.toBytes();
    EXPECT_TRUE(CopyMarks::fromBytes(later.data(), later.size()).counts().follows(nearer.counts()));
}

// The part as stored, byte by byte: tag, the file's newest mark, how many writers; each: writer,
// count, how many marks below (two bytes), the low four bytes of those marks (count - 1 first).
TEST(WriterCounts, TheMarksBelowTheCountsAreStoredLastWithTheNewestMark)
{
    const CopyMarks first = CopyMarks().after(CopyWrite{0x5500000011, 7, 1, {}, {}});
    const CopyMarks second = first.after(CopyWrite{0x12, 7, 2, {}, {}});
    const std::vector<uint8_t> part{'K',  'C', 'H', '2', 0x12, 0, 0, 0, 0, 0, 0, 0, 1, 0,             //
                                    7,    0,   0,   0,   0,    0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, //
                                    0x11, 0,   0,   0};
    std::vector<uint8_t> bytes = second.toBytes();
    ASSERT_GT(bytes.size(), part.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.end() - long(part.size())));
    const size_t partAt = bytes.size() - part.size();

    // The count 2 holds the write 0x5500000011, not 0x21 made apart under the same writer.
    const CopyMarks apart = CopyMarks().after(CopyWrite{0x21, 7, 1, {}, {}});
    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_TRUE(read.counts().follows(first.counts()));
    EXPECT_FALSE(read.counts().follows(apart.counts()));
    // The same part as earlier versions stored it, one byte for how many marks, reads the same.
    std::vector<uint8_t> oneByte(bytes.begin(), bytes.begin() + long(partAt));
    const std::vector<uint8_t> oldPart{'K',  'C', 'H', '1', 0x12, 0, 0, 0, 0, 0, 0, 0, 1, 0,          //
                                       7,    0,   0,   0,   0,    0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, //
                                       0x11, 0,   0,   0};
    oneByte.insert(oneByte.end(), oldPart.begin(), oldPart.end());
    const CopyMarks readOld = CopyMarks::fromBytes(oneByte.data(), oneByte.size());
    EXPECT_TRUE(readOld.counts().follows(first.counts()));
    EXPECT_FALSE(readOld.counts().follows(apart.counts()));
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> values;
    };
    // Where the part reads as none, the count that rose holds the other line's write where that one's
    // line is not known either (an older version wrote both), as it always did; where it is, nothing
    // shows which line the count rose on.
    const std::vector<uint8_t> apartBytes = apart.toBytes();
    const CopyMarks apartByOlder =
        CopyMarks::fromBytes(apartBytes.data(), apartBytes.size() - apart.counts().lineBytes(apart.newest()).size());
    EXPECT_FALSE(read.counts().follows(apartByOlder.counts()));
    for (const Case& each :
         {Case{"left by a write that kept only marks (another newest mark)", 4, {0x13}},
          Case{"of another layout", 3, {'3'}}, Case{"of a count the file no longer holds", 22, {3}},
          Case{"of a writer the file does not hold", 14, {8}}, Case{"more marks below than it holds", 30, {2}},
          Case{"more marks below than are ever kept", 30, {0x01, 0x04}},
          Case{"the most marks below the two bytes say", 30, {0xff, 0xff}},
          Case{"more writers than the file holds", 12, {2}}, Case{"the most writers", 12, {0xff, 0xff}}}) {
        std::vector<uint8_t> changed = bytes;
        std::copy(each.values.begin(), each.values.end(), changed.begin() + long(partAt + each.at));
        const CopyMarks other = CopyMarks::fromBytes(changed.data(), changed.size());
        EXPECT_EQ(other.counts().countOf(7), 2u) << each.what;
        EXPECT_TRUE(other.counts().follows(apartByOlder.counts())) << each.what;
        EXPECT_FALSE(other.counts().follows(apart.counts())) << each.what;
    }
    // Cut short anywhere, the part is none.
    for (size_t cut = 1; cut < part.size(); ++cut)
        EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - cut).counts().follows(apartByOlder.counts()))
            << cut;
    // What comes before the part is the section as a version without it writes it.
    const CopyMarks without = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(without.toBytes(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(partAt)));
}

// Each writer's marks below its count are few enough, but more than are kept in all: none.
TEST(WriterCounts, MoreMarksBelowTheCountsThanAreKeptInAllAreNone)
{
    const uint64_t newest = 0x77;
    const size_t fit = WriterCounts::kMaxLineMarks / WriterCounts::kLineDepth;
    for (const size_t writers : {fit, fit + 1}) {
        WriterCounts lined;
        std::vector<uint8_t> part{'K', 'C', 'H', '2', newest, 0, 0, 0, 0, 0, 0, 0, uint8_t(writers), 0};
        for (size_t id = 1; id <= writers; ++id) {
            lined = lined.after(id, 1025, 0x100 + id);
            // Writer, count 1025, 1024 marks below it.
            part.insert(part.end(), {uint8_t(id), 0, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 4});
            part.insert(part.end(), WriterCounts::kLineDepth * 4, 0x5a);
        }
        // The counts as read from a file, before the part below them.
        const std::vector<uint8_t> stored = lined.toBytes();
        size_t used = 0;
        const WriterCounts counts = WriterCounts::fromBytes(stored.data(), stored.size(), used);
        ASSERT_EQ(used, stored.size());
        counts.withLinesFrom(part.data(), part.size(), newest, used);
        EXPECT_EQ(used, writers == fit ? part.size() : 0u) << writers;
    }
}

TEST(DescentEvidence, IsStaleOnceBothSidesHoldALaterWriteOfTheLink)
{
    const uint64_t writer = WriterCounts::newWriter(), other = WriterCounts::newWriter();
    const CopyMarks copy = written(CopyMarks(), writer);
    const CopyMarks local = CopyMarks().after(CopyWrite{copy.newest(), writer, 1, {}, {}});
    DescentEvidence evidence = evidenceOf(copy, writer);
    evidence.knowsLocal = true;
    evidence.localMark = local.newest();
    evidence.localCounts = local.counts();
    EXPECT_FALSE(evidence.staleFor(local, copy, writer));
    // Another computer wrote since: still the latest state both had.
    EXPECT_FALSE(evidence.staleFor(local, written(copy, other), writer));
    // The link wrote the local wallet only (a sync stopped before the location's commit).
    const CopyMarks next = written(copy, writer);
    const CopyMarks localNext = local.after(CopyWrite{next.newest(), writer, 2, {}, {}});
    EXPECT_FALSE(evidence.staleFor(localNext, copy, writer));
    // Both took that write: the evidence is older than what both hold.
    EXPECT_TRUE(evidence.staleFor(localNext, next, writer));
    EXPECT_TRUE(evidence.staleFor(localNext, written(next, other), writer));
}

TEST(CopyMarks, TellTheNewestWriteTwoFilesShare)
{
    const CopyMarks shared = CopyMarks().after(1).after(2);
    const CopyMarks copy = shared.after(3).after(4);
    const CopyMarks local = shared.after(5);
    EXPECT_EQ(copy.newestAlsoIn(local), 2u);
    EXPECT_EQ(copy.newestAlsoIn(CopyMarks().after(9)), 0u);
    EXPECT_TRUE(copy.isNewer(3, 2));
    EXPECT_TRUE(copy.isNewer(2, 7));
    EXPECT_FALSE(copy.isNewer(2, 3));
    EXPECT_FALSE(copy.isNewer(7, 2));
    // A write that took a copy in whole holds that copy's mark after its own.
    const CopyMarks took = local.after(CopyWrite{6, 1, 1, {}, {}, copy.newest()});
    EXPECT_EQ(took.newest(), 6u);
    EXPECT_EQ(copy.newestAlsoIn(took), 4u);
}

TEST(AlikeStates, FollowTheCarriedMarksAndAreSkippedByOlderReaders)
{
    using Sync::AlikeStates;
    const std::vector<uint8_t> tail{'K',  'C', 'A', '1', 0x11, 0, 0, 0, 0,    0, 0, 0, 1, 0, //
                                    0x11, 0,   0,   0,   0,    0, 0, 0, 0x31, 0, 0, 0, 0, 0, 0, 0};
    for (const bool carries : {true, false}) {
        SCOPED_TRACE(carries ? "after carried marks" : "after the conflict copies");
        CopyWrite write{0x11, 77, 1, {}, {}};
        if (carries)
            write.carried = {0x21};
        write.alike = AlikeStates().with(0x11, 0x31);
        const CopyMarks file = CopyMarks().after(write);
        std::vector<uint8_t> bytes = file.toBytes();
        // Only the marks below the counts come after it.
        bytes.resize(bytes.size() - file.counts().lineBytes(file.newest()).size());
        ASSERT_GT(bytes.size(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

        const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
        EXPECT_TRUE(read.alike().holdSameCards(0x11, 0x31));
        EXPECT_TRUE(read.alike().holdSameCards(0x31, 0x11));
        EXPECT_FALSE(read.alike().holdSameCards(0x11, 0x21));
        EXPECT_EQ(read.carried().contains(0x21), carries);
        // An older version looks for carried marks where the list starts, and finds only its own.
        const size_t partAt = bytes.size() - tail.size();
        EXPECT_EQ(Sync::CarriedMarks::fromBytes(bytes.data() + partAt - (carries ? 22 : 0),
                                                tail.size() + (carries ? 22 : 0), 0x11)
                      .contains(0x21),
                  carries);
        // A file without the part reads as before, with no states alike.
        const CopyMarks without = CopyMarks::fromBytes(bytes.data(), partAt);
        EXPECT_TRUE(without.alike().empty());
        EXPECT_EQ(without.carried().marks(), read.carried().marks());
        // Cut short, or left behind by a write that kept only marks (another newest mark): none.
        EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).alike().empty());
        bytes[6] = 0x12;
        EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).alike().empty());
    }
    // A state alike with itself, or a mark of 0, is no list.
    for (const auto& [state, alike] : {std::pair<uint8_t, uint8_t>{0x11, 0x11}, {0, 0x31}}) {
        std::vector<uint8_t> bytes = tail;
        bytes[14] = state;
        bytes[22] = alike;
        EXPECT_TRUE(AlikeStates::fromBytes(bytes.data(), bytes.size(), 0x11).empty());
    }
}

TEST(AlikeStates, PassOnTheNewestFirstEachOnce)
{
    using Sync::AlikeStates;
    AlikeStates alike = AlikeStates().with(1, 2).with(3, 4);
    EXPECT_EQ(alike.pairs().front(), (AlikeStates::Pair{3, 4}));
    EXPECT_EQ(alike.with(1, 2).pairs().size(), 2u);
    EXPECT_TRUE(alike.with(5, 5).pairs() == alike.pairs());
    // A later write keeps what the file knew, behind what it brings.
    const AlikeStates later = alike.joinedWith(AlikeStates().with(7, 8));
    EXPECT_EQ(later.pairs().front(), (AlikeStates::Pair{7, 8}));
    EXPECT_TRUE(later.holdSameCards(1, 2));
    for (uint64_t mark = 10; mark < 10 + 2 * AlikeStates::kKept; mark += 2)
        alike = alike.with(mark, mark + 1);
    EXPECT_EQ(alike.pairs().size(), AlikeStates::kKept);
    EXPECT_FALSE(alike.holdSameCards(1, 2));
    EXPECT_EQ(alike.toBytes(9).size(), AlikeStates::kMaxBytes);
}

TEST(FreshWriters, FollowTheMarksBelowTheCountsAndAreSkippedByOlderReaders)
{
    using Sync::FreshWriters;
    const std::vector<uint8_t> tail{'K',  'C', 'F', '1', 0x12, 0, 0, 0, 0,  0, 0, 0, 1, 0, //
                                    0x58, 0,   0,   0,   0,    0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0};
    // Writer 77's second write keeps the mark of its first below its count; then 0x58 is taken in
    // place of 77.
    CopyWrite second{0x12, 77, 2, {}, {}};
    second.fresh = FreshWriters().with(0x58, 77);
    const CopyMarks file = CopyMarks().after(CopyWrite{0x11, 77, 1, {}, {}}).after(second);
    ASSERT_TRUE(file.counts().lineNames(77, 1, 0x11));
    std::vector<uint8_t> bytes = file.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

    const CopyMarks read = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(read.fresh().pairs(), (std::vector<FreshWriters::Pair>{{0x58, 77}}));
    EXPECT_TRUE(read.counts().lineNames(77, 1, 0x11));
    // An older version reads the marks below the counts as the last part, and finds them as they were.
    const size_t partAt = bytes.size() - tail.size();
    const CopyMarks without = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_TRUE(without.fresh().pairs().empty());
    EXPECT_TRUE(without.counts().lineNames(77, 1, 0x11));
    // Cut short, or left behind by a write that kept only marks (another newest mark): none.
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).fresh().pairs().empty());
    bytes[partAt + 4] = 0x13;
    EXPECT_TRUE(CopyMarks::fromBytes(bytes.data(), bytes.size()).fresh().pairs().empty());
    // An id taken in place of itself, or of 0, is no list.
    for (const auto& [writer, former] : {std::pair<uint8_t, uint8_t>{77, 77}, {0x58, 0}}) {
        std::vector<uint8_t> part = tail;
        part[14] = writer;
        part[22] = former;
        EXPECT_TRUE(FreshWriters::fromBytes(part.data(), part.size(), 0x12).pairs().empty());
    }
}

TEST(FreshWriters, PassOnThroughEveryWriteAndTellWhoseIdWasLeft)
{
    using Sync::FreshWriters;
    CopyWrite taken{0x21, 0x58, 1, {}, {}};
    taken.fresh = FreshWriters().with(0x58, 77);
    const CopyMarks file = CopyMarks().after(CopyWrite{0x11, 77, 1, {}, {}}).after(taken);
    // Another computer's write, and one that replaces the file whole, keep the list.
    const CopyMarks later = file.after(CopyWrite{0x22, 90, 1, {}, {}});
    CopyWrite whole{0x23, 90, 2, {}, {}};
    whole.replaces = true;
    for (const CopyMarks& each : {later, later.after(whole)})
        EXPECT_EQ(each.fresh().pairs(), file.fresh().pairs());
    // The computer that kept 77 learns that another took 0x58 in its place; the one that took it, and
    // a third computer, learn nothing of their own.
    const FreshWriters& fresh = later.fresh();
    EXPECT_EQ(fresh.takenByOthersInPlaceOf({77}), (std::vector<uint64_t>{0x58}));
    EXPECT_TRUE(fresh.takenByOthersInPlaceOf({77, 0x58}).empty());
    EXPECT_TRUE(fresh.takenByOthersInPlaceOf({90}).empty());
    // The newest first, each once, at most kKept; at most what a test set, never past kKept.
    for (const auto& [set, kept] :
         {std::pair<size_t, size_t>{0, FreshWriters::kKept}, {3, 3}, {FreshWriters::kKept + 1, FreshWriters::kKept}}) {
        FreshWriters::setKeptForTesting(set);
        FreshWriters many = fresh.with(0x58, 77);
        EXPECT_EQ(many.pairs().size(), 1u);
        for (uint64_t writer = 100; writer < 100 + FreshWriters::kKept; ++writer)
            many = many.with(writer, 77);
        FreshWriters::setKeptForTesting(0);
        EXPECT_EQ(many.pairs().size(), kept);
        EXPECT_EQ(many.pairs().front().writer, 100 + FreshWriters::kKept - 1);
        if (kept == FreshWriters::kKept)
            EXPECT_EQ(many.toBytes(9).size(), FreshWriters::kMaxBytes);
    }
}

TEST(CopyMarks, KeepTheCommitCountOfTheirNewestWriteLastAndTellAChangeSince)
{
    // Write 0x21 left the file at commit count 7, its cards those of the copy marked 0x42.
    const std::vector<uint8_t> tail{'K', 'C', 'N', '1', 0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0, //
                                    7,   0,   0,   0,   0x42, 0, 0, 0, 0, 0, 0, 0};
    CopyWrite write{0x21, 77, 1, {}, {}};
    write.sameCardsAs = 0x42;
    const CopyMarks written = CopyMarks().after(write).committedAs(7);
    std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));

    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(stored.committedAt(), 7u);
    EXPECT_EQ(stored.sameCardsAs(), 0x42u);
    // A writer that adds no mark commits past it; marks not read from a file tell nothing.
    EXPECT_TRUE(stored.readAt(7).unchangedSinceNewest());
    EXPECT_FALSE(stored.readAt(7).changedSinceNewest());
    EXPECT_TRUE(stored.readAt(8).changedSinceNewest());
    EXPECT_FALSE(stored.readAt(8).unchangedSinceNewest());
    EXPECT_FALSE(stored.changedSinceNewest() || stored.unchangedSinceNewest());

    // An older version reads the part before it as the last, and the marks as they were.
    const size_t partAt = bytes.size() - tail.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(older.newest(), 0x21u);
    EXPECT_FALSE(older.committedAt());
    // A file whose write kept no count proves neither.
    EXPECT_FALSE(older.readAt(7).changedSinceNewest() || older.readAt(7).unchangedSinceNewest());
    // Cut short, or left behind by a write that kept only marks (another newest mark): none.
    EXPECT_FALSE(CopyMarks::fromBytes(bytes.data(), bytes.size() - 1).committedAt());
    bytes[partAt + 4] = 0x22;
    EXPECT_FALSE(CopyMarks::fromBytes(bytes.data(), bytes.size()).committedAt());
    // A list of ids taken put after the part (as a tool that appends one does) is read too.
    std::vector<uint8_t> withFresh = written.toBytes();
    const std::vector<uint8_t> fresh = Sync::FreshWriters().with(0x58, 77).toBytes(0x21);
    withFresh.insert(withFresh.end(), fresh.begin(), fresh.end());
    const CopyMarks both = CopyMarks::fromBytes(withFresh.data(), withFresh.size());
    EXPECT_EQ(both.committedAt(), 7u);
    EXPECT_EQ(both.fresh().pairs(), (std::vector<Sync::FreshWriters::Pair>{{0x58, 77}}));
    // The next write keeps its own count, not this one's.
    EXPECT_FALSE(written.after(CopyWrite{0x23, 77, 2, {}, {}}).committedAt());
}

TEST(CopyMarks, KeepTheDigestsOfTheirNewestWritesCardsLast)
{
    // Write 0x21 left cards 5 and 9, their records' digests 0xaabbccdd and 1.
    const std::vector<uint8_t> tail{'K', 'C', 'D', '1', 0x21, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0,    0,    0,    0,
                                    0,   0,   2,   0,   0,    0, 5, 0, 0, 0, 0, 0, 0,    0, 0xdd, 0xcc, 0xbb, 0xaa, //
                                    9,   0,   0,   0,   0,    0, 0, 0, 1, 0, 0, 0};
    const std::map<int64_t, uint32_t> cards{{5, 0xaabbccdd}, {9, 1}};
    const CopyMarks written = CopyMarks().after(CopyWrite{0x21, 77, 1, {}, {}}).committedAs(7).withWriteDigests(cards);
    std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored.writeDigests());
    EXPECT_EQ(stored.writeDigests()->mark(), 0x21u);
    EXPECT_EQ(stored.writeDigests()->digests(), cards);
    EXPECT_EQ(stored.committedAt(), 7u);

    const size_t partAt = bytes.size() - tail.size();
    // An older version reads the commit count before it as the last part.
    EXPECT_EQ(CopyMarks::fromBytes(bytes.data(), partAt).committedAt(), 7u);
    EXPECT_FALSE(CopyMarks::fromBytes(bytes.data(), partAt).writeDigests());
    // Cut short, tied to another write, another write's mark, a card listed twice, or another part's
    // tag: none, and the rest as it was.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    const std::vector<std::vector<uint8_t>> notTheWrites{std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
                                                         changed(4, 0x22), changed(12, 0x22), changed(36, 5),
                                                         changed(1, 'S')};
    for (const std::vector<uint8_t>& other : notTheWrites) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_FALSE(read.writeDigests());
        EXPECT_EQ(read.committedAt(), 7u);
    }
    // After a list of ids taken put after the commit count, as a tool that appends one does.
    const std::vector<uint8_t> fresh = Sync::FreshWriters().with(0x58, 77).toBytes(0x21);
    std::vector<uint8_t> withFresh(bytes.begin(), bytes.begin() + long(partAt));
    withFresh.insert(withFresh.end(), fresh.begin(), fresh.end());
    withFresh.insert(withFresh.end(), tail.begin(), tail.end());
    EXPECT_EQ(CopyMarks::fromBytes(withFresh.data(), withFresh.size()).writeDigests()->digests(), cards);
    // The next write lists its own cards, not these.
    EXPECT_FALSE(written.after(CopyWrite{0x23, 77, 2, {}, {}}).committedAs(8).writeDigests());
}

TEST(CopyMarks, KeepTheDigestsOfTheCopyTheirWriteTookAfterTheirOwn)
{
    // Local write 0x21 took in copy 0x30, whose own write listed card 7 (digest 0x11223344); write
    // 0x21 left card 5 (digest 1).
    const std::vector<uint8_t> taken{'K', 'C', 'T', '1', 0x21, 0, 0, 0, 0, 0, 0, 0, 0x30, 0, 0,    0,    0,    0,
                                     0,   0,   1,   0,   0,    0, 7, 0, 0, 0, 0, 0, 0,    0, 0x44, 0x33, 0x22, 0x11};
    const std::map<int64_t, uint32_t> ownCards{{5, 1}}, copyCards{{7, 0x11223344}};
    const CopyMarks written = CopyMarks()
                                  .after(CopyWrite{.mark = 0x21,
                                                   .writer = 77,
                                                   .count = 1,
                                                   .taken = 0x30,
                                                   .takenDigests = Sync::WriteDigests(0x30, copyCards)})
                                  .committedAs(7)
                                  .withWriteDigests(ownCards);
    const std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), taken.size());
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), bytes.end() - long(taken.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored.takenDigests());
    EXPECT_EQ(stored.takenDigests()->mark(), 0x30u);
    EXPECT_EQ(stored.takenDigests()->digests(), copyCards);
    EXPECT_EQ(stored.writeDigests()->digests(), ownCards);

    // A version before this part reads the write's own list and stops there.
    const size_t partAt = bytes.size() - taken.size();
    EXPECT_EQ(CopyMarks::fromBytes(bytes.data(), partAt).writeDigests()->digests(), ownCards);
    EXPECT_FALSE(CopyMarks::fromBytes(bytes.data(), partAt).takenDigests());
    // Cut short, or tied to another write: none, the write's own list as it was.
    std::vector<uint8_t> otherTie = bytes;
    otherTie[partAt + 4] = 0x22;
    for (const std::vector<uint8_t>& other : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), otherTie}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_FALSE(read.takenDigests());
        EXPECT_EQ(read.writeDigests()->digests(), ownCards);
    }
    // Digests of another copy than the one taken are not kept, nor do they pass to the next write.
    EXPECT_FALSE(CopyMarks()
                     .after(CopyWrite{.mark = 0x21, .taken = 0x31, .takenDigests = Sync::WriteDigests(0x30, copyCards)})
                     .takenDigests());
    EXPECT_FALSE(written.after(CopyWrite{0x23, 77, 2, {}, {}}).committedAs(8).takenDigests());
}

TEST(CopyMarks, KeepTheDigestsOfTheirCardsHeadersAfterEveryListOlderVersionsRead)
{
    // Local write 0x21 left card 5 (record digest 1, header digest 0xa1b2c3d4) and took in copy 0x30,
    // whose own write listed card 7 (record digest 2, header digest 3).
    const std::vector<uint8_t> headers{
        'K', 'C', 'H', '1', 0x21, 0, 0, 0, 0,    0,    0,    0,    0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
        5,   0,   0,   0,   0,    0, 0, 0, 0xd4, 0xc3, 0xb2, 0xa1,                                        //
        'K', 'T', 'H', '1', 0x21, 0, 0, 0, 0,    0,    0,    0,    0x30, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
        7,   0,   0,   0,   0,    0, 0, 0, 3,    0,    0,    0};
    const std::map<int64_t, uint32_t> ownCards{{5, 1}}, ownHeaders{{5, 0xa1b2c3d4}}, copyCards{{7, 2}},
        copyHeaders{{7, 3}};
    const CopyMarks written = CopyMarks()
                                  .after(CopyWrite{.mark = 0x21,
                                                   .writer = 77,
                                                   .count = 1,
                                                   .taken = 0x30,
                                                   .takenDigests = Sync::WriteDigests(0x30, copyCards, copyHeaders)})
                                  .committedAs(7)
                                  .withWriteDigests(ownCards, ownHeaders);
    const std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), headers.size());
    EXPECT_TRUE(std::equal(headers.begin(), headers.end(), bytes.end() - long(headers.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored.writeDigests() && stored.takenDigests());
    EXPECT_EQ(*stored.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders));
    EXPECT_EQ(*stored.takenDigests(), Sync::WriteDigests(0x30, copyCards, copyHeaders));

    // A version before these parts reads both lists and stops there: their cards, no headers.
    const size_t partAt = bytes.size() - headers.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(*older.writeDigests(), Sync::WriteDigests(0x21, ownCards));
    EXPECT_EQ(*older.takenDigests(), Sync::WriteDigests(0x30, copyCards));
    // Cut short, tied to another write, of another write, or listing other cards: none, the lists as
    // they were; the copy's part is read only where the write's own ends.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    for (const std::vector<uint8_t>& other : {changed(4, 0x22), changed(12, 0x22), changed(24, 6)}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_EQ(*read.writeDigests(), Sync::WriteDigests(0x21, ownCards));
        EXPECT_EQ(*read.takenDigests(), Sync::WriteDigests(0x30, copyCards));
    }
    const CopyMarks cutShort = CopyMarks::fromBytes(cut.data(), cut.size());
    EXPECT_EQ(*cutShort.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders));
    EXPECT_EQ(*cutShort.takenDigests(), Sync::WriteDigests(0x30, copyCards));
    // A write that took no copy puts its headers right after its own list.
    const std::vector<uint8_t> alone = CopyMarks()
                                           .after(CopyWrite{0x21, 77, 1, {}, {}})
                                           .committedAs(7)
                                           .withWriteDigests(ownCards, ownHeaders)
                                           .toBytes();
    EXPECT_TRUE(std::equal(headers.begin(), headers.begin() + 36, alone.end() - 36));
    EXPECT_EQ(*CopyMarks::fromBytes(alone.data(), alone.size()).writeDigests(),
              Sync::WriteDigests(0x21, ownCards, ownHeaders));
}

TEST(CopyMarks, KeepTheDigestsOfTheirCardsFilesAfterTheHeaders)
{
    // Local write 0x21 left card 5 (record 1, header 2, files 0x0a0b0c0d) and took in copy 0x30, whose
    // own write listed card 7 (record 3, header 4, files 5).
    const std::vector<uint8_t> files{
        'K', 'C', 'F', '1', 0x21, 0, 0, 0, 0,    0,    0,    0,    0x21, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
        5,   0,   0,   0,   0,    0, 0, 0, 0x0d, 0x0c, 0x0b, 0x0a,                                        //
        'K', 'T', 'F', '1', 0x21, 0, 0, 0, 0,    0,    0,    0,    0x30, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, //
        7,   0,   0,   0,   0,    0, 0, 0, 5,    0,    0,    0};
    const std::map<int64_t, uint32_t> ownCards{{5, 1}}, ownHeaders{{5, 2}}, ownFiles{{5, 0x0a0b0c0d}},
        copyCards{{7, 3}}, copyHeaders{{7, 4}}, copyFiles{{7, 5}};
    const CopyMarks written =
        CopyMarks()
            .after(CopyWrite{.mark = 0x21,
                             .writer = 77,
                             .count = 1,
                             .taken = 0x30,
                             .takenDigests = Sync::WriteDigests(0x30, copyCards, copyHeaders, copyFiles)})
            .committedAs(7)
            .withWriteDigests(ownCards, ownHeaders, ownFiles);
    const std::vector<uint8_t> bytes = written.toBytes();
    ASSERT_GT(bytes.size(), files.size());
    EXPECT_TRUE(std::equal(files.begin(), files.end(), bytes.end() - long(files.size())));
    const CopyMarks stored = CopyMarks::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(stored.writeDigests() && stored.takenDigests());
    EXPECT_EQ(*stored.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders, ownFiles));
    EXPECT_EQ(*stored.takenDigests(), Sync::WriteDigests(0x30, copyCards, copyHeaders, copyFiles));

    // A version that keeps the headers reads them and stops there.
    const size_t partAt = bytes.size() - files.size();
    const CopyMarks older = CopyMarks::fromBytes(bytes.data(), partAt);
    EXPECT_EQ(*older.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders));
    EXPECT_EQ(*older.takenDigests(), Sync::WriteDigests(0x30, copyCards, copyHeaders));
    // Tied to another write, of another write, listing other cards, or cut short: no files where the
    // part is not the write's, the headers as they were.
    auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> other = bytes;
        other[partAt + at] = value;
        return other;
    };
    for (const std::vector<uint8_t>& other : {changed(4, 0x22), changed(12, 0x22), changed(24, 6)}) {
        const CopyMarks read = CopyMarks::fromBytes(other.data(), other.size());
        EXPECT_EQ(*read.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders));
        EXPECT_EQ(*read.takenDigests(), Sync::WriteDigests(0x30, copyCards, copyHeaders));
    }
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    const CopyMarks cutShort = CopyMarks::fromBytes(cut.data(), cut.size());
    EXPECT_EQ(*cutShort.writeDigests(), Sync::WriteDigests(0x21, ownCards, ownHeaders, ownFiles));
    EXPECT_EQ(*cutShort.takenDigests(), Sync::WriteDigests(0x30, copyCards, copyHeaders));
    // A copy taken whose write kept no headers: the write's files follow its own headers.
    const std::vector<uint8_t> takenBare = CopyMarks()
                                               .after(CopyWrite{.mark = 0x21,
                                                                .writer = 77,
                                                                .count = 1,
                                                                .taken = 0x30,
                                                                .takenDigests = Sync::WriteDigests(0x30, copyCards)})
                                               .committedAs(7)
                                               .withWriteDigests(ownCards, ownHeaders, ownFiles)
                                               .toBytes();
    EXPECT_TRUE(std::equal(files.begin(), files.begin() + 36, takenBare.end() - 36));
    EXPECT_EQ(*CopyMarks::fromBytes(takenBare.data(), takenBare.size()).writeDigests(),
              Sync::WriteDigests(0x21, ownCards, ownHeaders, ownFiles));
}
