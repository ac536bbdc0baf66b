// What the model's older versions leave in a file this version wrote: nothing of the parts they
// never knew.
#include "SyncRunFixture.h"

#include "sync/descent/CopyMarks.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace olderwriters {

using Sync::CopyMarks;
using Sync::CopyWrite;
using Sync::FreshWriters;

// A wallet at `file` whose settings section holds these marks, as this version writes them.
void writeMarks(const std::filesystem::path& file, const CopyMarks& marks)
{
    const std::vector<uint8_t> bytes = marks.toBytes();
    synctesting::TestWallet wallet(file.wstring());
    ASSERT_EQ(wallet.change([&] {
        return wallet.wallet.writeSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }),
              0u);
}

// A version without the marks below the counts keeps none of them, nor the list of writer ids taken
// in place of a shared one that this version stores after them: what it wrote reads as if neither
// were ever there (a line left half-zeroed read as writer 77's line known with no mark below it).
TEST(OlderWriters, AVersionWithoutLinesLeavesNeitherLinesNorFreshWriters)
{
    ScratchFolder scratch;
    const std::filesystem::path file = std::filesystem::path(scratch.path()) / "Home.wlt";
    CopyWrite second{0x12, 77, 2, {}, {}};
    second.fresh = FreshWriters().with(0x58, 77);
    const CopyMarks written = CopyMarks().after(CopyWrite{0x11, 77, 1, {}, {}}).after(second);
    ASSERT_TRUE(written.counts().lineNames(77, 1, 0x11));
    ASSERT_NO_FATAL_FAILURE(writeMarks(file, written));

    syncmodel::writeAsVersionWithoutLines(file, L"secret");

    const std::vector<uint8_t> section = syncmodel::settingsSectionOf(file, L"secret");
    const CopyMarks read = CopyMarks::fromBytes(section.data(), section.size());
    EXPECT_EQ(read.marks(), written.marks());
    EXPECT_EQ(read.counts().countOf(77), 2u);
    EXPECT_EQ(read.counts().markOf(77), 0x12u);
    EXPECT_TRUE(read.counts().lineBytes(read.newest()).empty());
    EXPECT_TRUE(read.fresh().pairs().empty());
}

// Nor what later versions store after the lines: the commit count and the write's card digests.
// The lines must go too, not the section's last bytes of their length.
TEST(OlderWriters, AVersionWithoutLinesLeavesNoPartStoredAfterThem)
{
    ScratchFolder scratch;
    const std::filesystem::path file = std::filesystem::path(scratch.path()) / "Home.wlt";
    CopyWrite second{0x12, 77, 2, {}, {}};
    second.fresh = FreshWriters().with(0x58, 77);
    const CopyMarks written = CopyMarks()
                                  .after(CopyWrite{0x11, 77, 1, {}, {}})
                                  .after(second)
                                  .committedAs(5)
                                  .withWriteDigests({{1, 0xAB}, {2, 0xCD}}, std::nullopt, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(writeMarks(file, written));

    syncmodel::writeAsVersionWithoutLines(file, L"secret");

    const std::vector<uint8_t> section = syncmodel::settingsSectionOf(file, L"secret");
    const CopyMarks read = CopyMarks::fromBytes(section.data(), section.size());
    EXPECT_EQ(read.marks(), written.marks());
    EXPECT_EQ(read.counts().countOf(77), 2u);
    EXPECT_TRUE(read.counts().lineBytes(read.newest()).empty());
    EXPECT_TRUE(read.fresh().pairs().empty());
    EXPECT_FALSE(read.committedAt());
    EXPECT_FALSE(read.writeDigests());
}

} // namespace olderwriters
