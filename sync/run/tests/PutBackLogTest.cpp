// What the log says after a wallet or a location's copy was put back from a backup: it names what
// happened, and no writer that did not write.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <map>
#include <string>

// Named apart: the test programs compile several sources as one.
namespace putbacklog {

namespace fs = std::filesystem;
using runtest::carry;
using runtest::Computer;
using runtest::edit;
using runtest::logTells;

// A's wallet put back from before its first sync is merged as a union with B's upload, which kept
// B's edit of Visa beside A's version ("Visa 2"); the service then keeps B's upload in place of the
// union's. A syncs again.
struct UnionsUploadReplaced {
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    QString unionLog, log;

    void run()
    {
        runtest::makeStartingWallet(a.home);
        const fs::path backup = scratch.path() / "Home.wlt.backup";
        fs::copy_file(runtest::pathOf(a.home), backup);
        ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded);
        carry(b, a);

        fs::copy_file(backup, runtest::pathOf(a.home), fs::copy_options::overwrite_existing);
        ASSERT_NE(a.sync(), SyncResult::Failed);
        unionLog = runtest::newestRun();
        ASSERT_TRUE(logTells(unionLog, Sync::IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC) ||
                    logTells(unionLog, Sync::IDS_SYNCLOG_LOCALNOTDESCENDED))
            << unionLog.toStdString();
        carry(b, a);

        ASSERT_NE(a.sync(), SyncResult::Failed);
        log = runtest::newestRun();
    }
};

// The file B uploaded holds A's first write, which A's wallet now holds only as the union carried it
// in: no other computer wrote under A's record.
TEST(WalletPutBack, BeforeItsFirstSyncThenTheUnionsUploadReplacedNamesNoSharedWriter)
{
    UnionsUploadReplaced put;
    ASSERT_NO_FATAL_FAILURE(put.run());
    EXPECT_FALSE(logTells(put.log, Sync::IDS_SYNCLOG_WRITERSHARED)) << put.log.toStdString();
}

// The union numbered A's version and told so; A's wallet has held "Visa" and "Visa 2" since, and the
// merge gives the folder's file A's names. No card was renamed by this run, so it says none was.
TEST(WalletPutBack, BeforeItsFirstSyncThenTheUnionsUploadReplacedRenamesNoCardTwice)
{
    UnionsUploadReplaced put;
    ASSERT_NO_FATAL_FAILURE(put.run());
    const std::map<std::wstring, std::wstring> both{{L"Visa", L"edited on B"},
                                                    {L"Visa 2", L"first"},
                                                    {L"Amex", L"first"},
                                                    {L"Library", L"first"},
                                                    {L"Gym", L"first"}};
    runtest::expectExactly(put.a.home, both, "A's wallet");
    runtest::expectExactly(put.a.copy, both, "the folder's file");
    EXPECT_TRUE(put.unionLog.contains(QStringLiteral("\"Visa 2\""))) << put.unionLog.toStdString();
    EXPECT_FALSE(logTells(put.log, Sync::IDS_SYNCLOG_CARDSOFONENAME)) << put.log.toStdString();
    EXPECT_FALSE(put.log.contains(QStringLiteral("\"Visa 2\""))) << put.log.toStdString();
}

} // namespace putbacklog
