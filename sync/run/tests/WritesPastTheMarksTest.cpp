// A copy written more often since this computer's last sync than its marks reach back: what the
// merge may say about who wrote it.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace writespastthemarks {

using runtest::listed;

struct WritesSinceBase {
    int writesOnA;
    // The base's mark is no longer among the copy's: nothing shows that no older version wrote it.
    bool pastTheMarks;
};

void PrintTo(const WritesSinceBase& writes, std::ostream* out) { *out << writes.writesOnA << " writes on A"; }

class WritesPastTheMarks : public ::testing::TestWithParam<WritesSinceBase>, public runtest::TwoComputers {
protected:
    // A and B in step, B's sync writing nothing; then A edits Visa and syncs, `writes` times.
    void writeOnA(int writes)
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
        ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
        for (int n = 0; n < writes; ++n) {
            ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", lastEdit(n + 1)));
            ASSERT_EQ(a.sync(), SyncResult::Succeeded) << "write " << n;
        }
    }
    static std::wstring lastEdit(int writes) { return L"edited on A " + std::to_wstring(writes); }
};

// B syncs once, then A writes the folder again and again; B adds a card and syncs. No older version
// wrote anything: within the marks the merge proves it and says nothing, past them it says only that
// the record no longer reaches back, never that an older version wrote the copy.
TEST_P(WritesPastTheMarks, NoOlderVersionIsBlamed)
{
    ASSERT_NO_FATAL_FAILURE(writeOnA(GetParam().writesOnA));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Bike"));
    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();

    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKEDADDED)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKED)) << log.toStdString();
    if (GetParam().pastTheMarks)
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITESPASTMARKSADDED)) << log.toStdString();
    else
        EXPECT_EQ(taken, SyncResult::Succeeded) << log.toStdString();
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content);
    EXPECT_EQ(content.at(L"Visa").second, lastEdit(GetParam().writesOnA)) << listed(content);
    EXPECT_EQ(content.count(L"Bike"), 1u) << listed(content);
}

// The folder's first write and the base both hold one mark: 63 writes since leave it the oldest kept.
INSTANTIATE_TEST_SUITE_P(Writes, WritesPastTheMarks,
                         ::testing::Values(WritesSinceBase{63, false}, WritesSinceBase{65, true}),
                         [](const ::testing::TestParamInfo<WritesSinceBase>& info) {
                             return std::to_string(info.param.writesOnA) + "WritesOnA";
                         });

// Past the marks by one write, B edits Visa too: both versions are kept, and the line says why the
// merge could not tell, not that an older version wrote the copy.
TEST_F(WritesPastTheMarks, AnEditOnBothSidesKeptTwiceBlamesNoOlderVersion)
{
    ASSERT_NO_FATAL_FAILURE(writeOnA(64));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"edited on B"));
    EXPECT_NE(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();

    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKED)) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITESPASTMARKS)) << log.toStdString();
    std::set<std::wstring> visaNotes;
    for (const auto& [name, card] : synctesting::contentOf(b.home, L"secret"))
        if (name.starts_with(L"Visa"))
            visaNotes.insert(card.second);
    EXPECT_EQ(visaNotes, (std::set<std::wstring>{lastEdit(64), L"edited on B"}));
}

// Past the marks, A deletes Amex and B edits it: B's edit keeps it, and the line says why the merge
// could not tell, not that an older version wrote the copy.
TEST_F(WritesPastTheMarks, ADeletedCardAnEditKeepsBlamesNoOlderVersion)
{
    ASSERT_NO_FATAL_FAILURE(writeOnA(64));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Amex", L"edited on B"));
    EXPECT_NE(b.sync(), SyncResult::Succeeded);
    const QString log = runtest::newestRun();

    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKEDKEPT)) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITESPASTMARKSKEPT)) << log.toStdString();
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    ASSERT_EQ(content.count(L"Amex"), 1u) << listed(content);
    EXPECT_EQ(content.at(L"Amex").second, L"edited on B") << listed(content);
}

} // namespace writespastthemarks
