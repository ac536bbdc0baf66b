// What the log says after a wallet or a location's copy was put back from a backup: it names what
// happened, and no writer that did not write.
#include "SyncComputers.h"

#include "sync/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <filesystem>

// Named apart: the test programs compile several sources as one.
namespace putbacklog {

namespace fs = std::filesystem;
using runtest::carry;
using runtest::Computer;
using runtest::edit;
using runtest::logTells;

// A's wallet put back from before its first sync is merged as a union with B's upload; the service
// then keeps B's upload in place of the union's. That file holds A's first write, which A's wallet
// now holds only as the union carried it in: no other computer wrote under A's record.
TEST(WalletPutBack, BeforeItsFirstSyncThenTheUnionsUploadReplacedNamesNoSharedWriter)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    runtest::makeStartingWallet(a.home);
    const fs::path backup = scratch.path() / "Home.wlt.backup";
    fs::copy_file(runtest::pathOf(a.home), backup);
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    carry(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    carry(b, a);

    fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
    ASSERT_NE(a.sync(), SyncResult::Failed);
    const QString unionLog = runtest::newestRun();
    ASSERT_TRUE(logTells(unionLog, Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC) ||
                logTells(unionLog, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED))
        << unionLog.toStdString();
    carry(b, a);

    ASSERT_NE(a.sync(), SyncResult::Failed);
    const QString log = runtest::newestRun();
    EXPECT_FALSE(logTells(log, Sync::IDS_SYNCLOG_WRITERSHARED)) << log.toStdString();
}

} // namespace putbacklog
