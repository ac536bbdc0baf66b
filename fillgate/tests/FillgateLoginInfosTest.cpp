/*
 * Checks the life of records in the table: how long they can be taken, when expired ones are
 * dropped and what a repeated identifier does. Time-dependent tests use a clock that stands still
 * until they move it, so ages are exact and no test sleeps. The count tells whether an expired
 * record is still stored, which take alone cannot show.
 */
#include "fillgate/FillgateLoginInfos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace std::chrono_literals;

namespace {

// A table whose clock the test moves by hand.
struct ClockedTable {
    std::chrono::steady_clock::time_point now{};
    // The lambda holds this object's address, so a ClockedTable must stay where it was made. The
    // clock value is declared first and so exists before the table that reads it.
    FillgateLoginInfos table{[this] { return now; }};
};

} // namespace

TEST(FillgateLoginInfos, RecordLivesUpToFortyFiveSeconds)
{
    // The limit itself is included: 45 s is found, one millisecond more is not.
    const struct {
        std::chrono::milliseconds age;
        bool found;
    } cases[] = {{44s, true}, {45s, true}, {45001ms, false}, {46s, false}};
    for (const auto& c : cases) {
        ClockedTable clocked;
        const uint64_t id = clocked.table.addUrl("a", "b", "c");
        clocked.now += c.age;
        const auto record = clocked.table.take(id);
        EXPECT_EQ(record != nullptr, c.found) << c.age.count() << " ms";
    }
}

TEST(FillgateLoginInfos, ExpiredRecordStaysUntilTheNextAddOrTake)
{
    ClockedTable clocked;
    const uint64_t old = clocked.table.addUrl("a", "b", "c");
    clocked.now += 46s;
    // Counting does not clean up, so the expired record still shows.
    EXPECT_EQ(clocked.table.count(), 1u);
    const uint64_t fresh = clocked.table.addUrl("d", "e", "f");
    // One and not two: adding dropped the old record.
    EXPECT_EQ(clocked.table.count(), 1u);
    EXPECT_EQ(clocked.table.take(old), nullptr);

    clocked.now += 46s;
    EXPECT_EQ(clocked.table.count(), 1u);
    // Even a look-up of an unknown identifier drops what has expired.
    EXPECT_EQ(clocked.table.take(12345), nullptr);
    EXPECT_EQ(clocked.table.count(), 0u);
    EXPECT_EQ(clocked.table.take(fresh), nullptr);
}

TEST(FillgateLoginInfos, TakeHandsARecordOutOnce)
{
    FillgateLoginInfos table;
    const uint64_t id = table.addUrl("https://example.com/", "user", "pässword");
    const auto record = table.take(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->url(), "https://example.com/");
    EXPECT_EQ(record->userName(), "user");
    EXPECT_EQ(record->password(), "pässword");
    // The first take removed the record from the table; the caller's pointer now owns it.
    EXPECT_EQ(table.take(id), nullptr);
    EXPECT_EQ(table.count(), 0u);
}

TEST(FillgateLoginInfos, RemoveAndCleanup)
{
    ClockedTable clocked;
    const uint64_t first = clocked.table.addUrl("a", "b", "c");
    clocked.now += 30s;
    const uint64_t second = clocked.table.addUrl("d", "e", "f");
    clocked.table.removeById(first);
    clocked.table.removeById(first); // absent: nothing happens
    EXPECT_EQ(clocked.table.count(), 1u);
    // The second record was added at 30 s and the clock now stands at 76 s, so its age is 46 s and
    // the cleanup drops it.
    clocked.now += 46s;
    clocked.table.cleanupOldLoginInfo();
    EXPECT_EQ(clocked.table.count(), 0u);
    EXPECT_EQ(clocked.table.take(second), nullptr);
}

TEST(FillgateLoginInfos, IdentifiersComeFromTheWalletCore)
{
    FillgateLoginInfos table;
    std::set<uint64_t> ids;
    // A repeated identifier would shrink the set and, by replacing a record, the table's count
    // too.
    for (int i = 0; i < 100; ++i)
        ids.insert(table.addUrl("a", "b", "c"));
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(table.count(), 100u);
}

TEST(FillgateLoginInfos, ARecordUnderAReusedIdentifierIsReplaced)
{
    // The second argument supplies the identifiers; a fixed 7 forces the clash.
    FillgateLoginInfos table({}, [] { return uint64_t(7); });
    table.addUrl("a", "b", "c");
    table.addUrl("d", "e", "f");
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.take(7)->url(), "d");
}
