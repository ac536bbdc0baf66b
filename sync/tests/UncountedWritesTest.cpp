#include "sync/bases/UncountedWrites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::Descent;
using Sync::UncountedWrites;

namespace {

constexpr uint64_t kUncountedLinkWriter = 0x1111, kUncountedOtherWriter = 0x2222;

// The file after a counted write by `writer`, numbered one above its last.
CopyMarks afterCountedWrite(const CopyMarks& file, uint64_t writer)
{
    return file.after(CopyWrite{CopyMarks::newMark(), writer, file.counts().countOf(writer) + 1, {}, {}});
}

// The merge's base: the file as a write of `writer` left it, the local wallet holding it.
struct UncountedBase {
    explicit UncountedBase(uint64_t writer) : file(afterCountedWrite(CopyMarks(), writer))
    {
        descent.known = file.counts();
        descent.knownMark = file.newest();
    }
    CopyMarks file;
    Descent descent;
};

struct UncountedCase {
    std::string what;
    // The copy as the writes since the base left it.
    std::function<CopyMarks(const CopyMarks& base)> since;
    UncountedWrites expected;
};

} // namespace

TEST(UncountedWrites, TellWhyTheWritesSinceTheBaseCannotAllBeShown)
{
    const std::vector<UncountedCase> cases{
        {"counted and marked writes",
         [](const CopyMarks& base) { return afterCountedWrite(afterCountedWrite(base, 7), 8); }, UncountedWrites::None},
        // A version that keeps only marks adds a mark and no count.
        {"a write that kept only its mark", [](const CopyMarks& base) { return afterCountedWrite(base, 7).after(99); },
         UncountedWrites::OlderVersion},
        {"counts wiped", [](const CopyMarks& base) { return CopyMarks().after(base.newest()).after(99); },
         UncountedWrites::OlderVersion},
        // Counted writes since pushed the base's mark out of the kept marks.
        {"base past the kept marks",
         [](const CopyMarks& base) {
             CopyMarks copy = base;
             for (size_t i = 0; i < CopyMarks::kKept; ++i)
                 copy = afterCountedWrite(copy, 7);
             return copy;
         },
         UncountedWrites::PastTheMarks},
        // A write that replaced the file whole began its marks anew, the base's counts kept.
        {"marks begun since",
         [](const CopyMarks& base) {
             return base.after(CopyWrite{CopyMarks::newMark(), 7, 1, base.counts(), {}, 0, {}, {}, {}, 0, true});
         },
         UncountedWrites::MarksBegunSince},
    };
    for (const UncountedCase& each : cases) {
        SCOPED_TRACE(each.what);
        const UncountedBase base(kUncountedOtherWriter);
        EXPECT_EQ(Sync::uncountedWrites(each.since(base.file), base.file, base.descent), each.expected);
    }
}

TEST(UncountedWrites, AnOlderVersionOfTheFilePutBackAndWrittenOverByACountedWriteIsNoDoubt)
{
    // The local wallet holds a state the copy's marks reach down to within its counted writes: the
    // service put back an older version and a writer of this version wrote it since.
    const UncountedBase base(kUncountedOtherWriter);
    const uint64_t older = CopyMarks::newMark();
    const CopyMarks local = base.file.after(older);
    const CopyMarks putBack = CopyMarks().after(older);
    const CopyMarks writtenOver =
        putBack.after(CopyWrite{CopyMarks::newMark(), kUncountedLinkWriter, 1, base.file.counts(), {}});
    EXPECT_EQ(Sync::uncountedWrites(writtenOver, local, base.descent), UncountedWrites::None);
    // Without the local wallet holding that state, the copy shows more marks since than counted writes.
    EXPECT_EQ(Sync::uncountedWrites(writtenOver, base.file, base.descent), UncountedWrites::OlderVersion);
}

TEST(UncountedWrites, OnlyAMarkedCountOfTheLinksWriterClearsWritesPastTheMarks)
{
    // This link's writer counted and marked in the copy: a copied home's write under it would show.
    const UncountedBase ownBase(kUncountedLinkWriter);
    CopyMarks copy = ownBase.file;
    for (size_t i = 0; i < CopyMarks::kKept; ++i)
        copy = afterCountedWrite(copy, kUncountedOtherWriter);
    ASSERT_EQ(Sync::uncountedWrites(copy, ownBase.file, ownBase.descent), UncountedWrites::PastTheMarks);
    EXPECT_EQ(Sync::writerUnchecked(kUncountedLinkWriter, copy, ownBase.file, ownBase.descent), UncountedWrites::None);

    // Not counted there at all: the doubt stands.
    const UncountedBase otherBase(kUncountedOtherWriter);
    copy = otherBase.file;
    for (size_t i = 0; i < CopyMarks::kKept; ++i)
        copy = afterCountedWrite(copy, kUncountedOtherWriter);
    EXPECT_EQ(Sync::writerUnchecked(kUncountedLinkWriter, copy, otherBase.file, otherBase.descent),
              UncountedWrites::PastTheMarks);

    // A known mark proves nothing past writes an older version left uncounted.
    const CopyMarks markOnly = afterCountedWrite(ownBase.file, kUncountedOtherWriter).after(99);
    EXPECT_EQ(Sync::writerUnchecked(kUncountedLinkWriter, markOnly, ownBase.file, ownBase.descent),
              UncountedWrites::OlderVersion);
}

namespace {

constexpr uint64_t kTakenInPlace = 0x3333, kOlderVersion = 0x4444, kLaterWriter = 0x5555;

// The file after a write of a version that keeps counts without their marks: its count rose, its
// mark unknown.
CopyMarks afterUnmarkedWrite(const CopyMarks& file, uint64_t writer)
{
    CopyMarks next = file.after(CopyMarks::newMark());
    return next.after(CopyWrite{
        CopyMarks::newMark(), kLaterWriter, 1, file.counts().after(writer, file.counts().countOf(writer) + 1, 0), {}});
}

} // namespace

// A writer the base did not count may be a copied home's id taken in place of this computer's,
// whose list of such ids an older version's later write left out; a current writer's write after
// that older one restores nothing. Where the only count that rose without its mark is that writer's
// own, the older version's write is that writer's: no list was left out.
TEST(UncountedWrites, ACopiedHomeIsDoubtedOnlyWhereAnOlderVersionWroteAfterAnUncountedWriter)
{
    const struct {
        std::string what;
        std::function<CopyMarks(const CopyMarks& base)> since;
        bool mayHaveWritten;
    } cases[] = {
        {"one writer alone",
         [](const CopyMarks& base) {
             CopyMarks older = base.after(CopyMarks::newMark());
             return older.after(CopyWrite{older.newest(), kOlderVersion, 1, {}, {}});
         },
         false},
        {"the older version, then a writer of this version",
         [](const CopyMarks& base) { return afterUnmarkedWrite(base, kOlderVersion); }, false},
        {"an id taken in place, then the older version, then a writer of this version",
         [](const CopyMarks& base) {
             return afterUnmarkedWrite(afterCountedWrite(base, kTakenInPlace), kOlderVersion);
         },
         true},
        {"two counts risen without their marks",
         [](const CopyMarks& base) {
             const CopyMarks once = afterUnmarkedWrite(base, kTakenInPlace);
             return once.after(
                 CopyWrite{CopyMarks::newMark(), kLaterWriter, 2, once.counts().after(kOlderVersion, 1, 0), {}});
         },
         true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const UncountedBase base(kUncountedLinkWriter);
        const CopyMarks copy = each.since(base.file);
        EXPECT_EQ(Sync::copiedHomeMayHaveWritten(copy, base.file, base.descent, kUncountedLinkWriter),
                  each.mayHaveWritten);
    }
}
