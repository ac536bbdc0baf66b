// A computer away while another synced many times: within the marks kept below the counts its base
// is found and the merge takes the deletion; past them the union says the copy holds more writes
// than its record reaches back through, not that another copy was put in its place.
#include "SyncComputers.h"

#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/descent/WriterCounts.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace recorddepth {

using runtest::listed;
using runtest::logTells;
using runtest::writerOf;
using synctesting::TestWallet;

struct AwayFor {
    size_t writes;
    bool proven;
};

void PrintTo(const AwayFor& away, std::ostream* out) { *out << away.writes << " writes"; }

class AwayWhileTheOtherSyncs : public ::testing::TestWithParam<AwayFor>, public runtest::TwoComputers {};

// A deletes Amex and edits Visa; its file then holds this many more writes of A's before B syncs.
TEST_P(AwayWhileTheOtherSyncs, TheDeletionStaysWhereTheRecordReachesBackAndTheUnionSaysWhyWhereNot)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Amex"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    const uint64_t writer = writerOf(a);
    ASSERT_NE(writer, 0u);
    ASSERT_NO_FATAL_FAILURE(runtest::writtenMoreOften(a.copy, {writer}, GetParam().writes));

    const SyncResult result = b.sync();
    const QString log = runtest::newestRun();
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_COPYMISSEDWHATWEREAD)) << log.toStdString();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_COPYMISSEDOURCHANGES)) << log.toStdString();
    if (GetParam().proven) {
        EXPECT_EQ(result, SyncResult::Succeeded) << log.toStdString();
        EXPECT_EQ(content.count(L"Amex"), 0u) << listed(content);
        ASSERT_EQ(content.count(L"Visa"), 1u) << listed(content);
        EXPECT_EQ(content.at(L"Visa").second, L"edited on A") << listed(content);
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_COPYPASTITSRECORD)) << log.toStdString();
    } else {
        // A union: the deletion is back, and the line says why nothing could be proven.
        EXPECT_EQ(content.count(L"Amex"), 1u) << listed(content);
        EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_COPYPASTITSRECORD)) << log.toStdString();
    }
}

// A's own sync counts one write: the base's count lies that much further below.
INSTANTIATE_TEST_SUITE_P(Writes, AwayWhileTheOtherSyncs,
                         ::testing::Values(AwayFor{1000, true}, AwayFor{Sync::WriterCounts::kLineDepth - 1, true},
                                           AwayFor{Sync::WriterCounts::kLineDepth, false}),
                         [](const ::testing::TestParamInfo<AwayFor>& info) {
                             return std::to_string(info.param.writes) + "Writes";
                         });

} // namespace recorddepth
