/*
 * Pins down the exact text that sync logging sends to standard output and to the debug log file,
 * then checks a few run-wide values: the sync context, debug flags, versions, date text and device
 * id. The QaLog fixture sets two preferences, refreshes the logger and fixes both clock and time
 * zone, so that a whole line can be compared. Its run() makes one logger call and returns what was
 * printed and what was appended. The logger, the context and the preferences are shared by the
 * whole process, so tests that change them must not rely on what an earlier test left.
 */
#include "SyncTestSupport.h"

#include "base/PlatformFactory.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/log/DebugFlags.h"
#include "sync/log/RunValues.h"
#include "sync/log/SyncDebugLog.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using namespace Sync;
using synctest::readFile;
using synctest::setPreference;

namespace {

// Builds the path from the platform's SyncData folder and converts it to UTF-8 for readFile.
std::string debugLogPath()
{
    const std::wstring folder =
        GetPlatform()->getFolderSystem()->folderPath(cpplib::FolderKind::SyncData, nullptr, true);
    EXPECT_FALSE(folder.empty());
    return QString::fromStdWString(folder + L"/kestrin_log.txt").toStdString();
}

// QA lines on, the debug log file as asked, at a fixed time in UTC.
class QaLog : public ::testing::Test {
protected:
    // The C library takes up a changed TZ only at tzset(). With UTC in force, the fixed clock
    // gives 13:45:01 on every machine.
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        enable(true, true);
    }
    void TearDown() override
    {
        enable(false, false);
        unsetenv("TZ");
        tzset();
    }

    // Both preferences are written before refresh(), so the logger takes them up as a pair.
    static void enable(bool qaLog, bool file)
    {
        setPreference("logSyncQaLog", qaLog);
        setPreference("writeLogToTandrel", file);
        SyncQaLog::instance().refresh();
    }

    // What one call printed and appended to the debug log file.
    template <class Call>
    std::pair<std::string, std::string> run(Call call)
    {
        // The file may already hold lines from earlier tests, so its length before the call marks
        // where the new text starts.
        const std::string before = readFile(debugLogPath());
        testing::internal::CaptureStdout();
        call(SyncQaLog::instance());
        // Pushes out text still held in stdio's buffer before the capture is read.
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        // Relies on the file only growing during the call: substr throws if the file is now
        // shorter than before.
        return {printed, readFile(debugLogPath()).substr(before.size())};
    }

    // A member, so the time is fixed before SetUp runs and until after TearDown.
    synctest::FixedSyncClock clock;
};

} // namespace

TEST_F(QaLog, ALineGoesToTheDebugLogFileAndStandardOutput)
{
    const auto [printed, appended] = run([](SyncQaLog& log) { log.logDeletingUnchangedBackup(L"/b/Home.wlt.backup"); });
    // The same message gets a different prefix for each target: "DEBUGLOG: " when printed, the
    // date and time in the file.
    EXPECT_EQ(printed, "DEBUGLOG: SYNC: Deleting backup /b/Home.wlt.backup because the file was unchanged by sync.\n");
    EXPECT_EQ(appended,
              "2024-12-12 13:45:01 SYNC: Deleting backup /b/Home.wlt.backup because the file was unchanged by sync.\n");
}

TEST_F(QaLog, LineBreaksInsideALineBecomeBlanks)
{
    // Each break is replaced by one blank, so "lines\r!" becomes "lines !" and one call stays one
    // line in the log.
    const auto [printed, appended] = run([](SyncQaLog& log) { log.logErrorWritten(L"two\nlines\r!"); });
    EXPECT_EQ(printed, "DEBUGLOG: SYNC: Error written to sync log: two lines !\n");
    EXPECT_EQ(appended, "2024-12-12 13:45:01 SYNC: Error written to sync log: two lines !\n");
}

TEST_F(QaLog, WithTheFlagOffNothingIsWrittenOrPrinted)
{
    // The file flag stays on, so the empty file output is due to the QA flag alone.
    enable(false, true);
    EXPECT_FALSE(SyncQaLog::instance().isEnabled());
    const auto [printed, appended] = run([](SyncQaLog& log) { log.logSyncCancelled(); });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(appended, "");
}

TEST_F(QaLog, WithoutTheFileFlagLinesAreOnlyPrinted)
{
    enable(true, false);
    const auto [printed, appended] = run([](SyncQaLog& log) { log.logSyncCancelled(); });
    EXPECT_EQ(printed, "DEBUGLOG: SYNC: Sync finished.  Cancelled.\n");
    EXPECT_EQ(appended, "");
}

TEST_F(QaLog, LinesSayWhatTheyAreGiven)
{
    // The text leaves out the "DEBUGLOG: SYNC: " prefix and the line end, which the loop below
    // adds.
    struct Case {
        std::function<void(SyncQaLog&)> call;
        std::string text;
    };
    // The first number given to logBackupsFound is the limit: 20 found against 15 deletes 5, while
    // 12 against 15 gives 0 and not a negative count. logSyncing takes 0 for both ways, 1 for the
    // first wallet winning and 2 for the second; other values such as 7 get the "Do nothing" line.
    // logCommitCounts takes both old counts first, then both current ones, but prints them grouped
    // by side. Curl type 3 has no label of its own.
    const Case cases[] = {
        {[](SyncQaLog& l) { l.logBackupsFound(15, 12, L"/f"); }, "Found 12 backups in /f.  Deleting 0 files"},
        {[](SyncQaLog& l) { l.logBackupsFound(15, 20, L"/f"); }, "Found 20 backups in /f.  Deleting 5 files"},
        {[](SyncQaLog& l) { l.logSyncing(L"L", L"R", 0); }, "Wallet \"L\" syncing with \"R\"."},
        {[](SyncQaLog& l) { l.logSyncing(L"L", L"R", 1); }, "Wallet \"L\" overriding \"R\"."},
        {[](SyncQaLog& l) { l.logSyncing(L"L", L"R", 2); }, "Wallet \"R\" overriding \"L\"."},
        {[](SyncQaLog& l) { l.logSyncing(L"L", L"R", 7); }, "Do nothing sync.  This should never happen."},
        {[](SyncQaLog& l) { l.logCommitCounts(1, 2, 3, 4); },
         "Commit Counts: Old local 1, current local 3, old remote 2, current remote 4"},
        {[](SyncQaLog& l) { l.logBackingUp(L"/w/H.wlt", L"H", L"/b/x.backup", true); },
         "Backing up remote wallet H (/w/H.wlt) to /b/x.backup."},
        {[](SyncQaLog& l) { l.logExtractingWallet(L"C.cwlt", L"W.wlt"); },
         "Extracting wallet \"W.wlt\" from cloud wallet \"C.cwlt\"."},
        {[](SyncQaLog& l) { l.logSyncFinished(true, false, 2); },
         "Sync finished at Thu Dec 12 13:45:01 2024.  Successful syncs: true, unsuccessful syncs: false, total syncs "
         "2"},
        {[](SyncQaLog& l) { l.logSyncStart(); }, "Sync start at Thu Dec 12 13:45:01 2024."},
        {[](SyncQaLog& l) { l.logCurlDebug(0, L"hi"); }, "CURLDEBUGCALLBACK: (text) hi"},
        {[](SyncQaLog& l) { l.logCurlDebug(1, L"hi"); }, "CURLDEBUGCALLBACK: (header in) hi"},
        {[](SyncQaLog& l) { l.logCurlDebug(2, L"hi"); }, "CURLDEBUGCALLBACK: (header out) hi"},
        {[](SyncQaLog& l) { l.logCurlDebug(3, L"hi"); }, "CURLDEBUGCALLBACK: hi"},
        {[](SyncQaLog& l) { l.logCopyingWalletFromRemote(L"Zoë"); }, "Copying wallet \"Zo\xc3\xab\" from remote."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.call).first, "DEBUGLOG: SYNC: " + c.text + "\n");
}

TEST_F(QaLog, ALongLineIsCutTo2047Bytes)
{
    const std::wstring name(3000, L'x');
    const std::string printed = run([&](SyncQaLog& l) { l.logErrorWritten(name.c_str()); }).first;
    // "Error written to sync log: " takes 27 of the 2047 bytes, which leaves 2020 for the name.
    // The prefix and the line end are not counted in the limit.
    EXPECT_EQ(printed, "DEBUGLOG: SYNC: Error written to sync log: " + std::string(2047 - 27, 'x') + "\n");
}

TEST_F(QaLog, DataIsAppendedUpToItsFirstZeroByte)
{
    testing::internal::CaptureStdout();
    // The length 11 covers "230 ok", the zero byte and "junk", so it is the zero byte and not the
    // length that ends the text.
    debugLogWithData("FTP", "reply ", "230 ok\0junk", 11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DEBUGLOG: FTP: reply 230 ok\n");
}

TEST(SyncContext, HandsOutTheQaLogAndThePlatform)
{
    TandrelSyncContext& context = TandrelSyncContext::instance();
    EXPECT_EQ(context.getQaLog(), &SyncQaLog::instance());
    EXPECT_EQ(context.getPlatform(), GetPlatform());
    EXPECT_EQ(context.getSoftwareUpdateTime(), 0u);
    context.setSoftwareUpdateTime(1234);
    EXPECT_EQ(context.getSoftwareUpdateTime(), 1234u);
    // The context is a single shared instance, and the check for 0 above needs this reset if the
    // test is repeated.
    context.setSoftwareUpdateTime(0);
}

TEST(DebugFlags, AreCopiedFromThePreferencesAtEachReload)
{
    setPreference("logBonjour", true);
    setPreference("logSyncSetup", false);
    reloadDebugFlags();
    EXPECT_TRUE(debugFlagLogBonjour());
    EXPECT_FALSE(debugFlagLogSyncSetup());
    setPreference("logBonjour", false);
    // The preference is already false here, but the flag keeps its copied value until the next
    // reload.
    EXPECT_TRUE(debugFlagLogBonjour());
    reloadDebugFlags();
    EXPECT_FALSE(debugFlagLogBonjour());
}

TEST(RunValues, VersionsReadMissingPartsAsZero)
{
    // Both the missing third part and the null build text must read as zero.
    const AppVersion short_ = parseAppVersion("7.4", nullptr);
    EXPECT_EQ(short_.major, 7u);
    EXPECT_EQ(short_.minor, 4u);
    EXPECT_EQ(short_.patch, 0u);
    EXPECT_EQ(short_.build, 0u);
    const AppVersion full = parseAppVersion("1.2.3", "35299");
    EXPECT_EQ(full.patch, 3u);
    EXPECT_EQ(full.build, 35299u);
    EXPECT_EQ(getAppVersion().major, 1u);
}

TEST(RunValues, TheDateTimeTextShowsSeconds)
{
    synctest::FixedSyncClock clock;
    const std::wstring text = getRunDateTimeText();
    // This test does not set TZ, so the expected minute is taken from local time: some zones are
    // shifted by half an hour. The seconds are 01 either way.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(synctest::kFixedTime);
    EXPECT_NE(text.find(L":01"), std::wstring::npos) << QString::fromStdWString(text).toStdString();
    EXPECT_NE(text.find(QString::number(local.time().minute()).toStdWString()), std::wstring::npos);
    EXPECT_FALSE(getComputerName().empty());
}

TEST(SyncDeviceId, IsZeroUntilStoredAndKeepsAll64Bits)
{
    EXPECT_EQ(getSyncDeviceId(), 0);
    // Negative and wider than 32 bits, so a lost sign or a cut to 32 bits would show.
    setSyncDeviceId(-0x123456789ABCDEFLL);
    EXPECT_EQ(getSyncDeviceId(), -0x123456789ABCDEFLL);
    // Puts back the zero that the first check expects.
    setSyncDeviceId(0);
}
