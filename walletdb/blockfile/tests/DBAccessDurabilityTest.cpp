/*
 * Commits one fixed set of changes to a wallet under injected write, flush and crash faults, and
 * compares what can be read back with digests of the state before and after. The fixture first
 * builds a baseline and makes one clean commit, which yields both digests and the numbers of
 * writes and flushes the tests loop over. A run restores the baseline bytes, repeats the change in
 * an open transaction, arms a fault plan and ends the transaction. The resulting bytes are read
 * through DBAccess and through the test's own image reader, and both readings must agree.
 */
#include "walletdb/blockfile/tests/BlockFileTestSupport.h"

#include <random>

using namespace DBWallet;
using namespace blockfiletest;
using kestrintesting::FaultPlan;

namespace {

// Images are checked under this second path, so the wallet under test stays in place together with
// the object that still holds it open.
const wchar_t* const kReopenPath = L"/wallets/reopened.wlt";

// Injects a fault at every write and every flush of one commit, and checks that the file then
// holds exactly the state before the commit or, when the commit reported success, the state
// after it; never a mix.
class Durability : public BlockFileTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override
    {
        {
            auto db = openWallet(GetParam());
            ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
            // Sections 2, 3 and 4 get 20, 30 and 3 blocks filled with pattern s * 1000 + i; block
            // 3 of section 2 thus holds pattern 2003, which the flush test looks for.
            const uint32_t counts[] = {20, 30, 3};
            for (uint32_t s = 2; s <= 4; ++s) {
                uint32_t number = s;
                ASSERT_EQ(db->createSection(number, uint8_t(10 + s), 0), RESULT_OK);
                for (uint32_t i = 0; i < counts[s - 2]; ++i)
                    ASSERT_EQ(writeData(*db, s, i, BlockFileImage::dataPattern(s * 1000 + i)), RESULT_OK);
            }
            ASSERT_EQ(db->setAppData("before", 6), RESULT_OK);
            ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        }
        baseline = fileBytes();
        before = expectConsistent(baseline).digest();

        auto db = changedWallet();
        ASSERT_TRUE(db);
        auto& faults = files().file(kWalletPath)->faults;
        // Reset after the change is made, so that the counters cover the writes and flushes of the
        // commit alone.
        faults = FaultPlan{};
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        commitWrites = faults.writes;
        commitFlushes = faults.flushes;
        after = expectConsistent(fileBytes()).digest();
        ASSERT_NE(before, after);
        // The changed blocks in runs of adjacent ones, then the header.
        ASSERT_GE(commitWrites, 3);
        // One flush comes before the header and one after it; the tests below rely on the last
        // write and the last flush belonging to the header.
        ASSERT_EQ(commitFlushes, 2);
    }

    // The change every run makes, inside a transaction left open.
    static uint32_t change(DBAccess& db)
    {
        // Zero lets createSection choose the number, which it hands back for the write that
        // follows.
        uint32_t number = 0;
        // A step runs only while code is still 0, so the first failure is the one returned.
        uint32_t code = writeData(db, 2, 3, BlockFileImage::dataPattern(1));
        if (!code)
            code = writeData(db, 3, 25, BlockFileImage::dataPattern(2));
        // The baseline gave section 3 indexes 0 to 29, so this write grows it and leaves index 30
        // unwritten.
        if (!code)
            code = writeData(db, 3, 31, BlockFileImage::dataPattern(3));
        if (!code)
            code = db.createSection(number, 20, 0);
        if (!code)
            code = writeData(db, number, 1, BlockFileImage::dataPattern(4));
        if (!code)
            code = db.deleteSection(4);
        if (!code)
            code = db.truncateSection(2, 10);
        if (!code)
            code = db.setAppData("after!", 6);
        return code;
    }

    // The baseline opened with the change made and not yet committed.
    std::unique_ptr<DBAccess> changedWallet()
    {
        files().setContent(kWalletPath, baseline);
        auto db = openWallet(GetParam());
        EXPECT_EQ(db->beginTransaction(true), RESULT_OK);
        EXPECT_EQ(change(*db), RESULT_OK);
        return db;
    }

    // Commits the change with the faults armed; the object is kept for a retry.
    uint32_t commitWith(const FaultPlan& plan, std::unique_ptr<DBAccess>& db)
    {
        db = changedWallet();
        // Armed only now, so that writeAt, flushFailAt and flushCrashAt count from the start of
        // the commit.
        files().file(kWalletPath)->faults = plan;
        return db->endTransaction(RESULT_OK);
    }

    // What a reader of these bytes sees, through the block file itself.
    std::vector<uint8_t> reopenedDigest(const std::vector<uint8_t>& bytes)
    {
        // Rebuilds the layout of ImageState::digest() from DBAccess calls: 256 bytes of
        // application data, then for a section in use its number, entry bytes 4 to 9, its block
        // count and its blocks. The layouts must match byte for byte, because the result is
        // compared with digests made by the image reader.
        files().setContent(kReopenPath, bytes);
        DBAccess db(&platform, 2);
        bool created = false;
        EXPECT_EQ(db.open(kReopenPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK);
        std::vector<uint8_t> digest(256);
        EXPECT_EQ(db.getAppData(digest.data(), 256), RESULT_OK);
        for (uint32_t s = 2; s < 64; ++s) {
            uint8_t entry[64];
            EXPECT_EQ(db.getSectionEntry(s, entry), RESULT_OK);
            // A zero in entry byte 4, the section's type, marks a number that is not in use.
            if (entry[4] == 0)
                continue;
            const uint32_t count = entry[0] | (entry[1] << 8);
            digest.insert(digest.end(), {uint8_t(s), uint8_t(s >> 8), entry[4], entry[5], entry[6], entry[7], entry[8],
                                         entry[9], entry[0], entry[1]});
            for (uint32_t i = 0; i < count; ++i) {
                const std::vector<uint8_t> data = readData(db, s, i);
                digest.insert(digest.end(), data.begin(), data.end());
            }
        }
        // The format's own reading agrees, and the state is whole.
        EXPECT_EQ(expectConsistent(bytes).digest(), digest);
        return digest;
    }

    void expectState(const std::vector<uint8_t>& bytes, bool committed, const std::string& what)
    {
        EXPECT_EQ(reopenedDigest(bytes), committed ? after : before) << what;
    }

    std::vector<uint8_t> baseline;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    int commitWrites = 0;
    int commitFlushes = 0;
};

TEST_P(Durability, AFailedOrShortWriteLeavesOneCommittedState)
{
    using Write = FaultPlan::Write;
    for (Write mode : {Write::Fail, Write::Short, Write::FailThenDead, Write::ShortThenDead}) {
        for (int n = 1; n <= commitWrites; ++n) {
            // The last write is the header: a 512-byte write at offset 0 is never torn.
            if (mode == Write::ShortThenDead && n == commitWrites)
                continue;
            const std::string what = "mode " + std::to_string(int(mode)) + " at write " + std::to_string(n);
            FaultPlan plan;
            plan.write = mode;
            plan.writeAt = n;
            std::unique_ptr<DBAccess> db;
            const uint32_t code = commitWith(plan, db);
            // Of the four faults only the single short write is one the commit recovers from, so
            // only there must it succeed and show the new state.
            const bool retried = mode == Write::Short;
            EXPECT_EQ(code == RESULT_OK, retried) << what;
            expectState(files().content(kWalletPath), code == RESULT_OK, what);
            expectState(files().file(kWalletPath)->durable, code == RESULT_OK, what + " (on disk)");
            // A failed commit leaves nothing pending in the object, which is why the retry below
            // has to make the change again.
            EXPECT_FALSE(db->isDirty()) << what;

            // Once the disk works again the same object commits the change.
            if (mode == Write::Fail) {
                files().file(kWalletPath)->faults = FaultPlan{};
                ASSERT_EQ(db->beginTransaction(true), RESULT_OK) << what;
                ASSERT_EQ(change(*db), RESULT_OK) << what;
                ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK) << what;
                expectState(files().content(kWalletPath), true, what + " then retried");
            }
        }
    }
}

TEST_P(Durability, AFailedFlushLeavesTheStateBefore)
{
    for (int n = 1; n <= commitFlushes; ++n) {
        const std::string what = "flush " + std::to_string(n);
        FaultPlan plan;
        plan.flushFailAt = n;
        std::unique_ptr<DBAccess> db;
        // With n = 2 the header has already been written when the flush fails, so the older state
        // must be back in place by the time the commit returns its error.
        EXPECT_EQ(commitWith(plan, db), DBA_FLUSH_FILE) << what;
        expectState(files().content(kWalletPath), false, what);
        expectState(files().file(kWalletPath)->durable, false, what + " (on disk)");
        // The object's own view must have gone back as well: the baseline pattern 2 * 1000 + 3,
        // not pattern 1 from the change.
        EXPECT_EQ(readData(*db, 2, 3), BlockFileImage::dataPattern(2003)) << what;
    }
}

TEST_P(Durability, APowerCutKeepsOneCommittedState)
{
    // A fixed seed keeps the choice of surviving writes the same from run to run.
    std::mt19937 random(GetParam());
    // headerMayLand is true only for a crash at the last flush, when the header is written but not
    // yet flushed and either state is acceptable. At an earlier point, the header write itself
    // included, the newer state must not appear.
    const auto crashAt = [&](FaultPlan plan, bool headerMayLand, const std::string& what) {
        std::unique_ptr<DBAccess> db;
        commitWith(plan, db);
        // Whatever of the unflushed writes reached the disk, the file opens in one state.
        bool sawAfter = false;
        // Since afterCrash draws from the generator, the trials can keep different parts of the
        // unflushed writes.
        for (int trial = 0; trial < 8; ++trial) {
            const std::vector<uint8_t> disk = files().file(kWalletPath)->afterCrash(random);
            const std::vector<uint8_t> seen = reopenedDigest(disk);
            sawAfter |= seen == after;
            EXPECT_TRUE(seen == before || (headerMayLand && seen == after)) << what;
        }
        if (!headerMayLand) {
            EXPECT_FALSE(sawAfter) << what;
        }
    };
    for (int n = 1; n <= commitWrites; ++n) {
        FaultPlan plan;
        plan.write = FaultPlan::Write::Crash;
        plan.writeAt = n;
        crashAt(plan, false, "crash at write " + std::to_string(n));
    }
    for (int n = 1; n <= commitFlushes; ++n) {
        FaultPlan plan;
        plan.flushCrashAt = n;
        crashAt(plan, n == commitFlushes, "crash at flush " + std::to_string(n));
    }
}

INSTANTIATE_TEST_SUITE_P(AccessFormats, Durability, ::testing::Values(2u, 3u),
                         [](const auto& info) { return "Format" + std::to_string(info.param); });

} // namespace
