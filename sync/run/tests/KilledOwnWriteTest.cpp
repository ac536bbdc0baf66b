// A sync killed after the location took its write and before its record, then the local wallet put
// back from a backup taken before that sync: the copy holds a write of this computer's own that
// the wallet no longer holds. The next sync says the wallet was put back, never that another
// computer wrote under this computer's record or carried a state between locations.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace killedownwrite {

namespace fs = std::filesystem;
using runtest::logTells;

// Only A syncs: B never writes or carries anything.
using KilledOwnWrite = runtest::AtOneFolder;

TEST_F(KilledOwnWrite, ThenTheWalletPutBackIsToldAsPutBack)
{
    runtest::makeStartingWallet(a.home);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited before the killed sync"));

    const runtest::SavedFolders saved({scratch.path() / "A", scratch.path() / "shared", runtest::syncDataOf(a)},
                                      scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const uint64_t flushes = runtest::runCountingFlushes(run);
    ASSERT_GT(flushes, 2u);
    uint64_t copyTookTheWrite = 0;
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at flush " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when));
        const bool tookTheWrite =
            synctesting::contentOf(a.copy, L"secret").at(L"Visa").second == L"edited before the killed sync";
        copyTookTheWrite += tookTheWrite;
        fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        const QString log = runtest::newestRun();
        // One computer at one location: no other computer wrote or carried anything.
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << when << "\n" << log.toStdString();
        EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTNEWERSTATE)) << when << "\n" << log.toStdString();
        if (tookTheWrite)
            EXPECT_TRUE(logTells(log, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED) ||
                        logTells(log, Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC))
                << when << "\n"
                << log.toStdString();
        // The edit the wallet lost to the backup is kept from the copy that took it.
        const runtest::Content content = synctesting::contentOf(a.home, L"secret");
        bool edited = false;
        for (const auto& [name, card] : content)
            edited = edited || card.second == L"edited before the killed sync";
        EXPECT_EQ(edited, tookTheWrite) << when << "\n" << runtest::listed(content);
    }
    EXPECT_GT(copyTookTheWrite, 0u) << "no kill came after the location's commit";
}

} // namespace killedownwrite
