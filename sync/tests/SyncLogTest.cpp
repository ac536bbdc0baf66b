/*
 * Drives the sync log against files in a scratch folder and compares the resulting HTML. Lines
 * logged between beginRun and endRun, or beginGroup and endGroup, are gathered and written
 * together, while a line outside them is written at once; new text goes above what the file
 * already holds. Expected texts are mostly built from the same message and resource lookups as the
 * log's, so the tests pin down markup, indent, escaping and order more than wording. Other tests
 * put a folder or a plain file in the log's way, to follow a run to a fallback path and back.
 */
#include "SyncTestSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/log/Log.h"
#include "sync/log/RunValues.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"

#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <functional>
#include <string>
#include <vector>

using namespace Sync;
using synctest::readFile;
using synctest::writeFile;

namespace {

// One level of indent; a line at level 2 starts with two copies of it.
const std::string kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

std::string utf8(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

std::string message(uint32_t id) { return utf8(getSyncMessageText(id)); }

// A QA log that keeps what it is sent.
class KeepingQaLog : public BaseQALog {
public:
    void logCommitCounts(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void logFinalCommitCounts(uint32_t, uint32_t) override {}
    void logBackingUp(const wchar_t*, const wchar_t*, const wchar_t*, bool) override {}
    void logDeletingUnchangedBackup(const wchar_t*) override {}
    // push_back builds a string of its own from the pointer, so the checks can run after the log's
    // buffer is gone.
    void logErrorWritten(const wchar_t* text) override { errors.push_back(text); }
    void logWarningWritten(const wchar_t* text) override { warnings.push_back(text); }
    void logLogFileNotWritten(const wchar_t* path, const wchar_t*) override { unwritten.push_back(path); }

    std::vector<std::wstring> errors, warnings, unwritten;
};

// GoogleTest makes a new fixture for each test, so no test sees another's folder or log.
class SyncLogFile : public ::testing::Test {
protected:
    // The same path in two forms: narrow for the file calls of the tests, wide for the log. Tests
    // that need something in place beforehand create the logs folder themselves.
    std::string logPath() const { return (scratch.path() / "logs/KestrinSyncLog.html").string(); }
    std::wstring logPathWide() const { return scratch.file("logs/KestrinSyncLog.html"); }

    ScratchFolder scratch;
    // Holds the time still, so a time text read after a run equals the one the run wrote.
    synctest::FixedSyncClock clock;
};

} // namespace

TEST_F(SyncLogFile, AScriptedRunWritesItsFrameAtOnce)
{
    {
        Log log(logPathWide().c_str());
        log.beginRun();
        log.logSyncingPair(L"Home.wlt", L"/shared/folder", 0);
        // One wallet and no failure selects the singular success line, message 122.
        log.logSyncSuccessfulOrNot(true, false, 1);
        // Nothing reaches the file before the run ends.
        EXPECT_EQ(readFile(logPath()), "");
        log.endRun();
        EXPECT_TRUE(log.wasWritten());
        EXPECT_FALSE(log.hasErrors());
        EXPECT_FALSE(log.hasWarnings());
    }
    const AppVersion version = getAppVersion();
    const std::wstring time = getRunDateTimeText();
    const std::string header = utf8(
        formatText(getSyncMessageText(53), time.c_str(), version.major, version.minor, version.patch, version.build));
    // The full frame in order: a rule, the header, the run's lines, the end time, a rule and one
    // empty line.
    EXPECT_EQ(readFile(logPath()), "<hr>\n"
                                   "<span>" +
                                       header +
                                       "</span><br/>\n"
                                       "<span>Syncing <span style=color:green>Home.wlt</span> with <span "
                                       "style=color:green>/shared/folder</span></span><br/>\n"
                                       "<span>SYNC RESULT: SUCCESS - Kestrin was able to sync the wallet.</span><br/>\n"
                                       "<span>Sync Ended at " +
                                       utf8(time) +
                                       "</span><br/>\n"
                                       "<hr>\n"
                                       "<br/>\n");
    // The header above was built with the log's own lookups, so this compares it with a literal as
    // well. The build number is left open.
    EXPECT_NE(header.find("Sync Starting at " + utf8(time) + " with Tandrel 1.0.0."), std::string::npos);
}

TEST_F(SyncLogFile, LinesCarryTheirKindIndentAndQaCopy)
{
    KeepingQaLog qa;
    BaseLog log(&qa, logPathWide().c_str());
    // Holds the four lines back until endGroup, which writes them as one text. Without the group
    // each line would be a write of its own, with an extra break after it, and the later ones
    // would stand above the earlier.
    log.beginGroup();
    log.log(kLogError, 1, L"broken %d", 7);
    log.log(kLogWarning, 2, L"careful");
    log.log(kLogInformation, 0, L"fine");
    // A raw line gets no span, but still its indent and its break.
    log.log(kLogRaw, 1, L"<b>raw</b>");
    EXPECT_TRUE(log.hasErrors());
    EXPECT_TRUE(log.hasWarnings());
    log.endGroup();
    // The indent stands outside the span, so the colour covers the text alone.
    EXPECT_EQ(readFile(logPath()), kIndent + "<span style=\"color:red\">broken 7</span><br/>\n" + kIndent + kIndent +
                                       "<span style=\"color:blue\">careful</span><br/>\n"
                                       "<span>fine</span><br/>\n" +
                                       kIndent + "<b>raw</b><br/>\n");
    // The QA log receives the formatted text without indent or tags, and neither the plain nor the
    // raw line turns up in its lists.
    EXPECT_EQ(qa.errors, std::vector<std::wstring>{L"broken 7"});
    EXPECT_EQ(qa.warnings, std::vector<std::wstring>{L"careful"});
}

TEST_F(SyncLogFile, LinesOutsideARunAreWrittenAtOnceEachWithABreak)
{
    Log log(logPathWide().c_str());
    // Outside a run the line is its own write and ends with a second break as a separator.
    log.logWalletChangedBySync(L"Home.wlt");
    const std::string first = readFile(logPath());
    EXPECT_EQ(first, kIndent + "<span>" +
                         utf8(formatText(resourceText(IDS_SYNCLOG_WALLETCHANGEDBYSYNC).c_str(), L"Home.wlt")) +
                         "</span><br/>\n<br/>\n");
    // The newest text stands at the top.
    log.logNeitherSideChangedBySync();
    // The older text must still be the tail of the file, byte for byte, whatever the new line
    // above it says.
    EXPECT_EQ(readFile(logPath()).substr(readFile(logPath()).size() - first.size()), first);
}

TEST_F(SyncLogFile, UserNamesAreEscapedEverywhereAndOnlyOnce)
{
    // Names reach the log by several routes: a method's arguments, the finished message of an
    // exception, and logMessage with both pointers and strings. The tags in the message texts must
    // survive while the names are escaped.
    Log log(logPathWide().c_str());
    log.beginRun();
    log.logSyncingPair(L"A&B<1>", L"loc>", 0);
    log.logException(SyncExceptionEx(10, L"A&B<1>"));
    log.logMessage(kLogError, 1, 108, L"A&B<1>", std::wstring(L"x&y"), L"plain");
    // An already escaped text passes through unchanged.
    log.logMessage(kLogError, 1, 70, log.escape(L"A&B<1>"));
    // Forty different names in one run: each must come out with its own number, so one call's
    // escaped text may not spill into another's line.
    for (int i = 0; i < 40; ++i)
        log.logWalletChangedBySync((L"W<" + std::to_wstring(i) + L">").c_str());
    log.endRun();

    const std::string file = readFile(logPath());
    EXPECT_NE(
        file.find(
            "Syncing <span style=color:green>A&amp;B&lt;1&gt;</span> with <span style=color:green>loc&gt;</span>"),
        std::string::npos);
    EXPECT_NE(file.find("Can't open wallet A&amp;B&lt;1&gt;."), std::string::npos);
    EXPECT_NE(file.find("copy of the wallet A&amp;B&lt;1&gt; at <span style=color:green>x&amp;y</span>"),
              std::string::npos);
    EXPECT_NE(file.find("wallet at <span style=color:green>A&amp;B&lt;1&gt;</span>."), std::string::npos);
    EXPECT_EQ(file.find("&amp;amp;"), std::string::npos);
    // The escaped form has amp; between the & and the B, so this finds only a name that slipped
    // through raw.
    EXPECT_EQ(file.find("A&B"), std::string::npos);
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(file.find("W&lt;" + std::to_string(i) + "&gt;"), std::string::npos) << i;
    EXPECT_EQ(file.find("W<"), std::string::npos);
}

TEST_F(SyncLogFile, ResultLinesFollowWhatSucceededAndFailed)
{
    // The two flags and the count together choose the message. With success alone, a count of 1
    // gives 122 and a count of 2 gives 55; success and failure together give 121.
    struct Case {
        bool succeeded, failed;
        int count;
        uint32_t message;
        bool error;
    };
    for (const Case& c :
         {Case{true, true, 3, 121, false}, Case{true, false, 1, 122, false}, Case{true, false, 2, 55, false},
          Case{false, true, 2, 56, false}, Case{false, false, 0, 190, true}}) {
        // A folder for each case, because the lines of earlier cases would otherwise stay in the
        // file and the exact comparison would fail.
        ScratchFolder folder;
        Log log(folder.file("log.html").c_str());
        log.logSyncSuccessfulOrNot(c.succeeded, c.failed, c.count);
        const std::string span = c.error ? "<span style=\"color:red\">" : "<span>";
        EXPECT_EQ(readFile((folder.path() / "log.html").string()), span + message(c.message) + "</span><br/>\n<br/>\n")
            << c.message;
        EXPECT_EQ(log.hasErrors(), c.error);
    }
    Log log(logPathWide().c_str());
    try {
        // Three wallets of which none succeeded or failed contradict each other, so the call
        // throws message 123. With a count of 0 the same flags mean that there was nothing to
        // sync.
        log.logSyncSuccessfulOrNot(false, false, 3);
        // Reached only if the call returns, which would otherwise pass unnoticed.
        FAIL() << "no exception";
    } catch (const SyncExceptionEx& exception) {
        EXPECT_EQ(exception.getStringId(), 123u);
    }
}

TEST_F(SyncLogFile, PairLinesNameTheOverwritingSideFirst)
{
    Log log(logPathWide().c_str());
    // The last argument gives the direction: 2 lets the second name overwrite the first, 1 the
    // reverse, and 0, used in the tests above, is a plain sync.
    log.logSyncingPair(L"Local", L"Remote", 2);
    EXPECT_NE(readFile(logPath()).find(
                  "<span style=color:green>Remote</span> overwriting <span style=color:green>Local</span>"),
              std::string::npos);
    log.logSyncingPair(L"Local", L"Remote", 1);
    EXPECT_NE(readFile(logPath()).find(
                  "<span style=color:green>Local</span> overwriting <span style=color:green>Remote</span>"),
              std::string::npos);
    const std::string before = readFile(logPath());
    // A direction outside these values writes no line at all, so the file must stay as it was.
    log.logSyncingPair(L"Local", L"Remote", 3);
    EXPECT_EQ(readFile(logPath()), before);
}

TEST_F(SyncLogFile, TheFileKeepsTheNewestRunWithinItsBound)
{
    std::string old;
    // Each line is 27 characters, so the loop stops at 1112 lines, or 30,024 characters, well over
    // the bound.
    while (old.size() < 30000)
        old += "old line of an earlier run\n";
    mkdir((scratch.path() / "logs").string().c_str(), 0700);
    writeFile(logPath(), old);

    // A log works without a QA log; null is accepted for it.
    BaseLog log(nullptr, logPathWide().c_str());
    // 2,000 characters with the line feed, which leaves room for 23,000 of the old text.
    const std::wstring run = std::wstring(1999, L'r') + L"\n";
    log.write(run);
    const std::string file = readFile(logPath());
    EXPECT_EQ(file.rfind(utf8(run), 0), 0u);
    EXPECT_LE(file.size(), 25000u);
    // The cut moves back to a line feed, so it loses less than one old line. Here 2,000 + 851 * 27
    // = 24,977 puts the last line feed within the bound at index 24,976, and that is the size of
    // the file.
    EXPECT_GT(file.size(), 25000u - 30u);
    // The cut falls just before a line feed of the combined text.
    EXPECT_EQ((utf8(run) + old)[file.size()], '\n');
    EXPECT_NE(file.back(), '\n');

    // A run of 25,000 characters or more replaces the file.
    const std::wstring big(25000, L'b');
    // Exactly at the bound: nothing of the old text fits, and the new text stays whole although it
    // has no line feed to cut at.
    log.write(big);
    EXPECT_EQ(readFile(logPath()), utf8(big));
}

TEST_F(SyncLogFile, AnOldFileThatIsNotUtf8CountsAsEmpty)
{
    mkdir((scratch.path() / "logs").string().c_str(), 0700);
    // The bytes ff and fe occur in no valid UTF-8, so the old text cannot be decoded and the new
    // run replaces it instead of standing above it.
    writeFile(logPath(), "old \xff\xfe text\n");
    BaseLog log(nullptr, logPathWide().c_str());
    log.write(L"new\n");
    EXPECT_EQ(readFile(logPath()), "new\n");
}

TEST_F(SyncLogFile, ALogThatCannotBeWrittenSaysSo)
{
    // A log whose folder is a file cannot be written, whoever runs the test.
    writeFile((scratch.path() / "file").string(), "kept");
    KeepingQaLog qa;
    const std::wstring path = scratch.file("file/log.html");
    // With no fallback path set, the failed write shows only in wasWritten() and in the QA log;
    // write() itself does not throw.
    BaseLog log(&qa, path.c_str());
    log.write(L"new run\n");
    EXPECT_FALSE(log.wasWritten());
    EXPECT_EQ(qa.unwritten, std::vector<std::wstring>{path});
    EXPECT_EQ(readFile((scratch.path() / "file").string()), "kept");

    // The next write that succeeds says so again.
    log.setPath(logPathWide().c_str());
    // wasWritten() speaks of the latest write, so the earlier failure does not stick.
    log.write(L"new run\n");
    EXPECT_TRUE(log.wasWritten());
}

TEST_F(SyncLogFile, WhileItsPlaceCannotBeWrittenTheLogIsKeptElsewhereAndComesBack)
{
    const std::wstring usual = logPathWide();
    const std::wstring fallback = scratch.file("state/Kestrin/KestrinSyncLog.html");
    mkdir((scratch.path() / "logs").string().c_str(), 0700);
    writeFile(logPath(), "<hr>\nan earlier run\n");
    // The log's file stands in the way as a folder of the same name: no one can write it.
    const std::string blocked = logPath() + ".moved";
    std::rename(logPath().c_str(), blocked.c_str());
    // Opening a folder for writing fails with EISDIR, the error whose text the note is expected to
    // quote below.
    mkdir(logPath().c_str(), 0700);
    {
        Log log(usual.c_str());
        // The paths are tried in order. The first runs through "file", which the next line makes a
        // plain file, so no folder can be made below it and the second path is used.
        log.setFallbackPaths({scratch.file("file/cannot/be"), fallback});
        writeFile((scratch.path() / "file").string(), "");
        log.beginRun();
        log.logMessage(kLogError, 1, 190);
        log.endRun();
        EXPECT_TRUE(log.wasWritten());
        EXPECT_EQ(log.writtenPath(), fallback);
        // The run itself logged just an error, so the warning comes from the note about the
        // fallback.
        EXPECT_TRUE(log.hasWarnings());
    }
    const std::string kept = readFile(QString::fromStdWString(fallback).toStdString());
    // The run itself says where its log is and why; the earlier runs follow it.
    const std::string note = utf8(formatText(resourceText(IDS_SYNCLOG_LOGKEPTELSEWHERE).c_str(), usual.c_str(),
                                             platformErrorText(EISDIR).c_str(), fallback.c_str()));
    // Position 0 means that the note comes right after the opening rule, ahead of the run's own
    // lines.
    EXPECT_EQ(kept.find("<hr>\n" + kIndent + "<span style=\"color:blue\">" + note), 0u) << kept;
    EXPECT_NE(kept.find("Nothing to sync."), std::string::npos);

    // Once the place can be written again, the whole log returns there and the fallback goes.
    rmdir(logPath().c_str());
    std::rename(blocked.c_str(), logPath().c_str());
    {
        // A new Log object: it finds the text in the fallback by the path it is given, not by
        // anything remembered from the run before.
        Log log(usual.c_str());
        log.setFallbackPaths({fallback});
        log.write(L"<hr>\nthe next run\n");
        EXPECT_EQ(log.writtenPath(), usual);
    }
    // The fallback's text moves over unchanged, with its note, because that note belongs to a run
    // that has ended.
    EXPECT_EQ(readFile(logPath()), "<hr>\nthe next run\n" + kept);
    EXPECT_EQ(readFile(QString::fromStdWString(fallback).toStdString()), "");
}

// A run's lines so far go to the log after each commit (here first to the fallback, then to the log's
// place once it can be written) and are replaced by the next write: the run's end leaves each of its
// lines once, the note of the fallback gone with it, and the earlier run below, once.
TEST_F(SyncLogFile, TheLinesOfARunSoFarAreReplacedByItsNextWrite)
{
    const std::wstring fallback = scratch.file("state/Kestrin/KestrinSyncLog.html");
    // mkdir makes one level at a time, so the parent has to come first.
    mkdir((scratch.path() / "state").string().c_str(), 0700);
    mkdir((scratch.path() / "state/Kestrin").string().c_str(), 0700);
    writeFile(QString::fromStdWString(fallback).toStdString(), "<hr>\nan earlier run\n");
    mkdir((scratch.path() / "logs").string().c_str(), 0700);
    mkdir(logPath().c_str(), 0700);
    // Counts occurrences that do not overlap by stepping past each hit. The part must not be
    // empty, or the search would never move on.
    const auto count = [](const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++found;
        return found;
    };
    // Only the note names the fallback.
    const std::string note = utf8(fallback);

    Log log(logPathWide().c_str());
    log.setFallbackPaths({fallback});
    log.beginRun();
    log.logWalletChangedBySync(L"Home.wlt");
    // The log's place is still a folder, so these lines go to the fallback, above the earlier run
    // there and with the note.
    log.writeRunSoFar();
    const std::string kept = readFile(QString::fromStdWString(fallback).toStdString());
    EXPECT_EQ(count(kept, "Home.wlt"), 1u) << kept;
    EXPECT_EQ(count(kept, note), 1u) << kept;
    EXPECT_EQ(count(kept, "an earlier run"), 1u) << kept;

    // Frees the log's place in the middle of the run, so the next write can go there.
    rmdir(logPath().c_str());
    log.logLocalNotDescended(L"Home.wlt", L"Shared", 0);
    log.writeRunSoFar();
    const std::string back = readFile(logPath());
    EXPECT_EQ(log.writtenPath(), logPathWide());
    // One for each of the two lines logged so far. If the first write had been kept beside the
    // second, there would be three.
    EXPECT_EQ(count(back, "Home.wlt"), 2u) << back;
    // The run is written anew rather than added to, so the note goes once the usual place works
    // again.
    EXPECT_EQ(count(back, note), 0u) << back;
    EXPECT_EQ(count(back, "an earlier run"), 1u) << back;
    EXPECT_EQ(readFile(QString::fromStdWString(fallback).toStdString()), "");

    // The third write of the same run, now with its closing lines; it must replace the second in
    // the file.
    log.endRun();
    const std::string ended = readFile(logPath());
    EXPECT_EQ(count(ended, "Sync Starting"), 1u) << ended;
    EXPECT_EQ(count(ended, "Home.wlt"), 2u) << ended;
    EXPECT_EQ(count(ended, "an earlier run"), 1u) << ended;
    // Two rules frame the run and one opens the earlier run.
    EXPECT_EQ(count(ended, "<hr>"), 3u) << ended;
    // The earlier run is 20 characters long with its line feeds, so it must be the very end of the
    // file.
    EXPECT_EQ(ended.rfind("<hr>\nan earlier run\n"), ended.size() - 20) << ended;
}

TEST_F(SyncLogFile, AnEmptyLogIsAnError)
{
    BaseLog log(nullptr, logPathWide().c_str());
    try {
        // Unlike a place that cannot be written, an empty text is answered with an exception.
        log.write(L"");
        FAIL() << "no exception";
    } catch (const SyncException& exception) {
        EXPECT_TRUE(exception.isKey(IDS_SYNCEXCEPTION_UNABLETOWRITETOLOGFILE));
    }
}

TEST_F(SyncLogFile, ALongLineIsCutAndTerminated)
{
    BaseLog log(nullptr, logPathWide().c_str());
    const std::wstring name(5000, L'n');
    // The format has 3 characters, and twice that is far below the minimum, so the buffer holds
    // 1024: 1023 characters and the terminator. The tags are added outside the cut and stay whole.
    log.log(kLogInformation, 0, L"%ls", name.c_str());
    // The buffer is twice the format's length, at least 1024 characters.
    EXPECT_EQ(readFile(logPath()), "<span>" + std::string(1023, 'n') + "</span><br/>\n<br/>\n");
}

TEST_F(SyncLogFile, OtherOperationsUseTheirKeysKindsAndIndents)
{
    const std::string red = "<span style=\"color:red\">", blue = "<span style=\"color:blue\">", plain = "<span>";
    // Returns a temporary string, which lives until the end of the full expression; c_str() on it
    // may be passed straight to formatText but not kept.
    auto keyText = [](const wchar_t* key) { return resourceText(key); };
    struct Case {
        std::function<void(Log&)> call;
        // The line up to its closing tag, which the loop adds together with the breaks.
        std::string expected;
    };
    // Each case fixes the key, the colour and the indent of one operation. Names with markup
    // characters are expected escaped, as <W> becomes &lt;W&gt;, and an error number such as 28 as
    // the system's text for it.
    const Case cases[] = {
        {[](Log& log) { log.logFoundDifferentKestrinVersionOnDevice(); },
         red + utf8(keyText(IDS_SYNCLOG_FOUNDDIFFERENTKESTRINVERSIONONDEVICE))},
        {[](Log& log) { log.logUnexpectedCppException(); },
         kIndent + red + utf8(keyText(IDS_SYNCLOG_UNEXPECTEDCPLUSPLUSEXCEPTION))},
        {[](Log& log) { log.logFileIsOlderThanLastSync(L"<W>"); },
         kIndent + blue + utf8(formatText(keyText(IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC).c_str(), L"&lt;W&gt;"))},
        {[](Log& log) { log.logCardChangedOnBothSides(L"Visa", L"Visa 2"); },
         kIndent + blue + utf8(formatText(keyText(IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES).c_str(), L"Visa", L"Visa 2"))},
        // What a merge removes is information; what it keeps twice, a warning.
        {[](Log& log) { log.logCardDeletedBySync(L"The card \"A&B\"", L"/w", L"W on F"); },
         kIndent + plain +
             utf8(formatText(keyText(IDS_SYNCLOG_CARDDELETEDBYSYNC).c_str(), L"The card \"A&amp;B\"", L"/w",
                             L"W on F"))},
        {[](Log& log) { log.logFileRemovedBySync(false, L"a.pdf", L"the card \"Visa\"", L"/w", L"W on F"); },
         kIndent + plain +
             utf8(formatText(keyText(IDS_SYNCLOG_ATTACHMENTREMOVEDBYSYNC).c_str(), L"a.pdf", L"the card \"Visa\"",
                             L"/w", L"W on F"))},
        {[](Log& log) { log.logCopyKeptAsCard(L"The card \"Visa\"", L"/w"); },
         kIndent + blue + utf8(formatText(keyText(IDS_SYNCLOG_COPYKEPTASCARD).c_str(), L"The card \"Visa\"", L"/w"))},
        {[](Log& log) { log.logCardsOfOneName(L"The card \"Gym\"", L"Gym 2"); },
         kIndent + blue + utf8(formatText(keyText(IDS_SYNCLOG_CARDSOFONENAME).c_str(), L"The card \"Gym\"", L"Gym 2"))},
        {[](Log& log) { log.logMergedAgainstEarlierBase(L"/f", true); },
         kIndent + plain + utf8(formatText(keyText(IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE).c_str(), L"/f"))},
        {[](Log& log) { log.logUnableToBackupWallet(L"/a", L"/b", 28); },
         kIndent + red +
             utf8(formatText(keyText(IDS_SYNCLOG_UNABLETOBACKUPWALLET).c_str(), L"/a", L"/b",
                             platformErrorText(28).c_str()))},
        {[](Log& log) { log.logDifferentVersions(L"L", 12, L"R", 13); },
         kIndent + plain + utf8(formatText(keyText(IDS_SYNCLOG_DIFFERENTVERSIONS).c_str(), L"L", 12u, L"R", 13u))},
        {[](Log& log) { log.logExceptionAsWarning(SyncExceptionEx(190)); }, kIndent + blue + "Nothing to sync."},
        {[](Log& log) { log.logWalletUpgradedCardsSkipped(L"W", 3); },
         kIndent + blue + utf8(formatText(keyText(IDS_SYNCLOG_WALLETUPGRADEDCARDSSKIPPED).c_str(), L"W", 3u))},
        {[](Log& log) { log.logCannotSyncWithItself(L"/w/A&B.wlt", L"/w"); },
         kIndent + red + utf8(formatText(getSyncMessageText(130), L"/w/A&amp;B.wlt", L"/w"))},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        Log log(folder.file("log.html").c_str());
        c.call(log);
        // Comparing the whole file also shows that each call wrote exactly one line.
        EXPECT_EQ(readFile((folder.path() / "log.html").string()), c.expected + "</span><br/>\n<br/>\n");
    }
}
