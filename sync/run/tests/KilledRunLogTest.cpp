// The log tells what a commit made true as soon as it is made: a run killed after the local
// wallet took a warned union leaves that warning in the log, and a run that ends has each line once.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/testing/WalletContent.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace killedrunlog {

namespace {

namespace fs = std::filesystem;
using runtest::edit;
using runtest::logTells;
using runtest::work;

// How often the text stands in the log.
qsizetype occurrences(const QString& log, const QString& text) { return text.isEmpty() ? 0 : log.count(text); }

// The longest fixed part of the message of this key, as the log holds it.
QString fixedPartOf(const wchar_t* key)
{
    const QString text = QString::fromStdWString(Sync::resourceText(key));
    QString longest;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("%l?[sdu]"))))
        if (part.size() > longest.size())
            longest = part;
    return longest;
}

// A shares a folder with B; A's wallet is put back from a backup taken before the sync that brought
// B's work, then edited: A's next sync is a union that keeps what B deleted, with a warning.
class RestoredWallet : public ::testing::Test, public runtest::TwoComputers {
protected:
    void SetUp() override
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(syncInStep());
        const fs::path backup = scratch.path() / "Home.wlt.backup";
        fs::copy_file(runtest::pathOf(a.home), backup);
        ASSERT_NO_FATAL_FAILURE(work(b.home, L"B", L"Amex", L"Gym"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
        for (int n = 1; n <= 7; ++n)
            ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edit " + std::to_wstring(n) + L" on A"));
    }

    // Whether A's wallet took the union (B's work, which the backup lacks).
    bool localTookTheUnion() const { return synctesting::contentOf(a.home, L"secret").count(L"New on B 0") == 1; }
};

} // namespace

// A run that ends writes its lines once: the lines it put in the log after each commit are
// replaced by the whole run, not kept below it. The log starts empty: one grown by the tests before
// this one in the process would be cut to its size bound, older runs and all.
TEST_F(RestoredWallet, ARunThatEndsHasEachLineOnce)
{
    fs::remove(runtest::pathOf(SyncMain::currentLogPath().toStdWString()));
    const QString warning = fixedPartOf(Sync::IDS_SYNCLOG_LOCALNOTDESCENDED);
    const QString changed = fixedPartOf(Sync::IDS_SYNCLOG_WALLETCHANGEDBYSYNC);
    const QString before = runtest::readLog();
    EXPECT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::readLog();
    const QString run = runtest::newestRun();
    ASSERT_TRUE(logTells(run, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED)) << run.toStdString();
    EXPECT_EQ(occurrences(log, warning), occurrences(before, warning) + 1) << log.toStdString();
    EXPECT_EQ(occurrences(run, changed), 2) << run.toStdString();
    EXPECT_EQ(occurrences(log, QStringLiteral("<hr>")), occurrences(before, QStringLiteral("<hr>")) + 2)
        << log.toStdString();
}

// Killed at each flush of that sync: wherever A's wallet took the union (the first such kill
// stops its commit's own last flush, the wallet's header already written), the log holds the
// warning that says why deletions came back, once. Told before the wallet takes the merge, the
// warning of a run killed before that stands in a run that says nothing was updated and has no
// result: the next run makes the union and tells it again.
TEST_F(RestoredWallet, ARunKilledOnceTheLocalWalletTookTheUnionLeavesItsWarning)
{
    const QString warning = fixedPartOf(Sync::IDS_SYNCLOG_LOCALNOTDESCENDED);
    const QString updated = fixedPartOf(Sync::IDS_SYNCLOG_WALLETCHANGEDBYSYNC);
    const runtest::SavedFolders saved({scratch.path() / "A", scratch.path() / "B", scratch.path() / "shared",
                                       runtest::syncDataOf(a), runtest::syncDataOf(b)},
                                      scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    uint64_t checked = 0;
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        fs::remove(runtest::pathOf(SyncMain::currentLogPath().toStdWString()));
        const std::string when = "after a kill at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        const QString log = runtest::readLog();
        if (localTookTheUnion()) {
            EXPECT_EQ(occurrences(log, warning), 1) << when << "\n" << log.toStdString();
            ++checked;
        } else if (occurrences(log, warning) != 0) {
            EXPECT_EQ(occurrences(log, updated), 0) << when << "\n" << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("SYNC RESULT"))) << when << "\n" << log.toStdString();
        }
    }
    EXPECT_GT(checked, 0u) << "no kill came after the local commit";
}

} // namespace killedrunlog
