/*
 * Keeps a sync log as an HTML file with the newest text at the top. The message methods turn a
 * resource text and its arguments into a line through logKey, logV and formatLine, which also
 * notes that an error or a warning was logged. Between beginGroup and endGroup the lines gather in
 * m_groupText; outside a group a line goes to the file at once. write puts the text above the
 * older log and replaces what the same run wrote before, which it recognizes by m_runWritten. If
 * the log's own place cannot be written, the fallback paths are tried in order. No lock is taken
 * here, so calls on one log must not overlap.
 */
#include "sync/log/BaseLog.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "sync/log/PrivateFolder.h"
#include "sync/log/SyncClock.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/log/TandrelSyncContext.h"

#include <algorithm>
#include <ctime>
#include <cwchar>

namespace Sync {

namespace {

constexpr const wchar_t* kIndent = L"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
// Closes the span that formatLine opens for errors, warnings and information; raw lines open none
// and so do not get this ending.
constexpr const wchar_t* kLineEnd = L"</span><br/>\n";
// Follows a whole group or a single ungrouped line. As kLineEnd has already broken the line, this
// leaves an empty line before the older text.
constexpr const wchar_t* kBreak = L"<br/>\n";
// Counted in wide characters of the text, not in bytes of the file, which can be more once names
// outside ASCII are stored as UTF-8.
constexpr size_t kKeptCharacters = BaseLog::maxSize / 2;

cpplib::TCRefPtr<cpplib::FileSystem> fileSystem()
{
    return TandrelSyncContext::instance().getPlatform()->getFileSystem();
}

// The old log as text; empty when it cannot be read or is not UTF-8.
std::wstring readOldLog(cpplib::FileSystem& files, const std::wstring& path)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        files.openStream(path.c_str(), cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                         cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return {};
    // The bytes are gathered whole before they are converted, because a character may lie across
    // two chunks: one of three bytes that starts at the last byte of the first 8192 would be
    // broken if each chunk were converted alone.
    std::string bytes;
    char chunk[8192];
    size_t done = 0;
    while (stream->read(chunk, sizeof chunk, done) && done > 0)
        bytes.append(chunk, done);
    stream->close();
    return utf8ToWString(bytes.c_str(), static_cast<int>(bytes.size()));
}

// The line goes into the run's text right after its opening rule, so that it reads as part of the run.
std::wstring withLineAfterRule(const std::wstring& text, const std::wstring& line)
{
    // With text "<hr>\nA" and line "N" the result is "<hr>\nNA"; without the rule at the very
    // start it is the line followed by the text.
    const std::wstring rule = L"<hr>\n";
    if (text.compare(0, rule.size(), rule) == 0)
        return rule + line + text.substr(rule.size());
    return line + text;
}

// The log without the part the run wrote at its top; a part the size bound cut short is the whole log.
std::wstring withoutRunPart(const std::wstring& log, const std::wstring& runPart)
{
    // An empty part means that the run has written nothing yet, so the whole log belongs to
    // earlier runs.
    if (runPart.empty())
        return log;
    if (log.compare(0, runPart.size(), runPart) == 0)
        return log.substr(runPart.size());
    // writeLogFile can drop the last line end of the run's own part. If the run wrote "abc\n" and
    // no line of the older log ended within the bound, the file holds just "abc": shorter than the
    // remembered part but equal to its start. Nothing older is left in it, so the result is empty.
    // Without this test "abc" would be taken for older text and repeated below the new part.
    if (runPart.compare(0, log.size(), log) == 0)
        return {};
    // The file does not start with the run's part, so something else was put there since; it is
    // kept whole rather than cut at a guessed place.
    return log;
}

// The time of day, and the day too when it was not today.
std::wstring clockText(int64_t seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm then{};
    localtime_r(&when, &then);
    const std::tm today = syncLocalTime();
    // The day of the year alone is not enough: 1 January has tm_yday 0 in each year, so a time
    // from a year ago today would show without its date.
    const bool sameDay = then.tm_year == today.tm_year && then.tm_yday == today.tm_yday;
    wchar_t text[64] = {};
    std::wcsftime(text, 64, sameDay ? L"%H:%M" : L"%H:%M on %Y-%m-%d", &then);
    return text;
}

// When a password was set, by the clock of the computer it was set on: always with its day, as a
// clock that ran ahead shows as a day still to come.
std::wstring passwordTimeText(int64_t seconds)
{
    // Zero stands for a time that was not recorded; formatted as a time it would show as a day
    // around the start of 1970.
    if (seconds == 0)
        return L"at an unknown time";
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm then{};
    localtime_r(&when, &then);
    wchar_t text[64] = {};
    std::wcsftime(text, 64, L"at %H:%M on %Y-%m-%d", &then);
    return text;
}

} // namespace

// A null path becomes an empty one. The QA log may be null too, which is why it is tested before
// each use.
BaseLog::BaseLog(BaseQALog* qaLog, const wchar_t* path) : m_path(path ? path : L""), m_qaLog(qaLog) {}

BaseLog::~BaseLog()
{
    try {
        // Writes a group still open when the log goes away, so that a run left early by an
        // exception keeps its lines.
        endGroup();
    } catch (...) {
        // A log that cannot be written must not stop the run from ending.
    }
}

// The format comes from the resources, so the compiler cannot check the arguments against it.
// Their number, order and types have to fit the placeholders of the text: wide strings for names
// and times, 32-bit unsigned numbers for versions and counts. Changing a text or a call means
// checking the other.
void BaseLog::logKey(int kind, int indent, const wchar_t* key, ...)
{
    const std::wstring format = resourceText(key);
    va_list arguments;
    va_start(arguments, key);
    logV(kind, indent, format.c_str(), arguments);
    va_end(arguments);
}

void BaseLog::logFoundDifferentKestrinVersionOnDevice()
{
    logKey(kLogError, 0, IDS_SYNCLOG_FOUNDDIFFERENTKESTRINVERSIONONDEVICE);
}

void BaseLog::logNeitherSideChangedBySync() { logKey(kLogInformation, 1, IDS_SYNCLOG_NEITHERSIDECHANGEDBYSYNC); }

void BaseLog::logException(const SyncException& exception)
{
    logKey(kLogError, 1, IDS_SYNCEXCEPTION_FORMATSTRING, escape(exception.getMessage()));
}

void BaseLog::logUnexpectedCppException() { logKey(kLogError, 1, IDS_SYNCLOG_UNEXPECTEDCPLUSPLUSEXCEPTION); }

void BaseLog::logFileIsOlderThanLastSync(const wchar_t* name)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_FILEISOLDERTHANLASTSYNC, escape(name));
}

void BaseLog::logWalletChangedBySync(const wchar_t* name)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_WALLETCHANGEDBYSYNC, escape(name));
}

void BaseLog::logCardChangedOnBothSides(const wchar_t* card, const wchar_t* newName)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES, escape(card), escape(newName));
}

void BaseLog::logUnableToBackupWallet(const wchar_t* source, const wchar_t* destination, int errorNumber)
{
    const std::wstring reason = platformErrorText(errorNumber);
    logKey(kLogError, 1, IDS_SYNCLOG_UNABLETOBACKUPWALLET, escape(source), escape(destination), reason.c_str());
}

void BaseLog::logCopyMissedOurUpload(const wchar_t* location, int64_t madeAt)
{
    // The text clockText returns is a temporary that lives until the whole call has ended, so its
    // pointer is still good while the line is formatted. Storing the pointer first and logging in
    // a later statement would leave it dangling.
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYMISSEDOURCHANGES, escape(location), clockText(madeAt).c_str());
}

void BaseLog::logRecordNotSaved(bool earlierBase, const wchar_t* localName, const wchar_t* location,
                                const wchar_t* recordPath, const wchar_t* cause)
{
    // Where a flag chooses between two texts, as here, both receive the same arguments, so both
    // need the same placeholders in the same order.
    logKey(kLogError, 1, earlierBase ? IDS_SYNCLOG_EARLIERBASENOTSAVED : IDS_SYNCLOG_RECORDNOTSAVED, escape(localName),
           escape(location), escape(recordPath), escape(cause));
}

void BaseLog::logCopyMissedWhatWeRead(const wchar_t* location, int64_t readAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYMISSEDWHATWEREAD, escape(location), clockText(readAt).c_str());
}

void BaseLog::logDescentNotRecorded(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_DESCENTNOTRECORDED, escape(location));
}

void BaseLog::logLocalNotDescended(const wchar_t* localName, const wchar_t* location, int64_t syncedAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_LOCALNOTDESCENDED, escape(localName), escape(location),
           clockText(syncedAt).c_str());
}

void BaseLog::logLocalNotMarked(const wchar_t* localName, const wchar_t* location, int64_t syncedAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_LOCALNOTMARKED, escape(localName), escape(location),
           clockText(syncedAt).c_str());
}

void BaseLog::logCopyPastItsRecord(const wchar_t* location, int64_t readAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYPASTITSRECORD, escape(location), clockText(readAt).c_str());
}

void BaseLog::logLocalPastItsRecord(const wchar_t* localName, const wchar_t* location, int64_t syncedAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_LOCALPASTITSRECORD, escape(localName), escape(location),
           clockText(syncedAt).c_str());
}

void BaseLog::logRecordOlderThanLocal(const wchar_t* localName, const wchar_t* location, int64_t syncedAt)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_RECORDOLDERTHANLOCAL, escape(localName), escape(location),
           clockText(syncedAt).c_str());
}

void BaseLog::logMergedAgainstEarlierBase(const wchar_t* location, bool keptTwice)
{
    logKey(kLogInformation, 1,
           keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASEKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE,
           escape(location));
}

void BaseLog::logMergedAgainstOtherLinkBase(const wchar_t* location, bool keptTwice)
{
    logKey(kLogInformation, 1,
           keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASEKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKBASE,
           escape(location));
}

void BaseLog::logCardDeletedBySync(const wchar_t* card, const wchar_t* from, const wchar_t* deletedIn)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_CARDDELETEDBYSYNC, escape(card), escape(from), escape(deletedIn));
}

void BaseLog::logFileRemovedBySync(bool isPicture, const wchar_t* fileName, const wchar_t* card, const wchar_t* from,
                                   const wchar_t* changedIn)
{
    // Four escaped texts are in use at once here, so the escape pool must keep earlier results
    // valid while later ones are made.
    logKey(kLogInformation, 1, isPicture ? IDS_SYNCLOG_PICTUREREMOVEDBYSYNC : IDS_SYNCLOG_ATTACHMENTREMOVEDBYSYNC,
           escape(fileName), escape(card), escape(from), escape(changedIn));
}

void BaseLog::logCopySuperseded(const wchar_t* copy, const wchar_t* from, const wchar_t* origin)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_COPYSUPERSEDED, escape(copy), escape(from), escape(origin));
}

void BaseLog::logCopyTwinRemoved(const wchar_t* copy, const wchar_t* from, const wchar_t* twin)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_COPYTWINREMOVED, escape(copy), escape(from), escape(twin));
}

void BaseLog::logCopyKeptAsCard(const wchar_t* copy, const wchar_t* origin)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYKEPTASCARD, escape(copy), escape(origin));
}

void BaseLog::logNumberedVersionRemoved(const wchar_t* removed, const wchar_t* kept)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_NUMBEREDVERSIONREMOVED, escape(removed), escape(kept));
}

void BaseLog::logSameCardRemoved(const wchar_t* removed, const wchar_t* kept)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_SAMECARDREMOVED, escape(removed), escape(kept));
}

void BaseLog::logCardsOfOneName(const wchar_t* card, const wchar_t* newName)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDSOFONENAME, escape(card), escape(newName));
}

void BaseLog::logCardKeptWithoutBase(const wchar_t* card, const wchar_t* newName)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDKEPTWITHOUTBASE, escape(card), escape(newName));
}

void BaseLog::logCardKeptPastUnmarkedChange(const wchar_t* card, const wchar_t* newName)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGE, escape(card), escape(newName));
}

void BaseLog::logCardKeptPastUnmarkedChangeAs(const wchar_t* card, const wchar_t* copy)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGEAS, escape(card), escape(copy));
}

void BaseLog::logCardKeptTwiceAs(bool againstBase, const wchar_t* card, const wchar_t* copy)
{
    // The flag chooses the reason given for the second card: a change on both sides, or no base to
    // compare with. logCardChangedOnBothSides and logCardKeptWithoutBase give the same two
    // reasons, but take a new name where this takes the copy.
    logKey(kLogWarning, 1, againstBase ? IDS_SYNCLOG_CARDCHANGEDONBOTHSIDESKEPTAS : IDS_SYNCLOG_CARDKEPTWITHOUTBASEAS,
           escape(card), escape(copy));
}

void BaseLog::logCopyHoldsReplaced(const wchar_t* copy, const wchar_t* source, const wchar_t* wallet)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYHOLDSREPLACED, escape(copy), escape(source), escape(wallet));
}

void BaseLog::logCopyOfDeletedKept(const wchar_t* copy, const wchar_t* source, const wchar_t* wallet)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYOFDELETEDKEPT, escape(copy), escape(source), escape(wallet));
}

void BaseLog::logDeletedCardSetBack(const wchar_t* card, const wchar_t* wallet, const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_DELETEDCARDSETBACK, escape(card), escape(wallet), escape(location));
}

void BaseLog::logBaseOlderThanSides(const wchar_t* localName, const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_BASEOLDERTHANSIDES, escape(localName), escape(location));
}

void BaseLog::logBaseOlderThanSidesOrStop(const wchar_t* localName, const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_BASEOLDERTHANSIDESORSTOP, escape(localName), escape(location));
}

void BaseLog::logFirstSyncSharedPast(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_FIRSTSYNCSHAREDPAST, escape(location));
}

void BaseLog::logCopySharesOtherLocationsWrites(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYSHARESOTHERLOCATIONSWRITES, escape(location));
}

void BaseLog::logMergedPastNewerState(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_MERGEDPASTNEWERSTATE, escape(location));
}

void BaseLog::logEarlierBasePastNewerState(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_EARLIERBASEPASTNEWERSTATE, escape(location));
}

void BaseLog::logOtherLinkBasePastNewerState(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_OTHERLINKBASEPASTNEWERSTATE, escape(location));
}

void BaseLog::logMergedPastUnkeptState(const wchar_t* location, bool changedWithoutMark)
{
    logKey(kLogWarning, 1, changedWithoutMark ? IDS_SYNCLOG_MERGEDPASTCHANGEDSTATE : IDS_SYNCLOG_MERGEDPASTUNKEPTSTATE,
           escape(location));
}

void BaseLog::logWriterShared(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_WRITERSHARED, escape(location));
}

void BaseLog::logFormerWriterAdded(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_FORMERWRITERADDED, escape(location));
}

// The first four flags are independent, so one call writes from none to four lines. The last flag
// changes the wording of the first three only. With keptTwice, cardsTaken and pastTheMarks set, it
// writes IDS_SYNCLOG_WRITESPASTMARKS and then IDS_SYNCLOG_WRITERUNCHECKEDTAKEN.
void BaseLog::logWriterUnchecked(const wchar_t* location, bool keptTwice, bool cardsAdded, bool deletedKept,
                                 bool cardsTaken, bool pastTheMarks)
{
    if (keptTwice)
        logKey(kLogWarning, 1, pastTheMarks ? IDS_SYNCLOG_WRITESPASTMARKS : IDS_SYNCLOG_WRITERUNCHECKED,
               escape(location));
    if (cardsAdded)
        logKey(kLogWarning, 1, pastTheMarks ? IDS_SYNCLOG_WRITESPASTMARKSADDED : IDS_SYNCLOG_WRITERUNCHECKEDADDED,
               escape(location));
    if (deletedKept)
        logKey(kLogWarning, 1, pastTheMarks ? IDS_SYNCLOG_WRITESPASTMARKSKEPT : IDS_SYNCLOG_WRITERUNCHECKEDKEPT,
               escape(location));
    if (cardsTaken)
        logKey(kLogWarning, 1, IDS_SYNCLOG_WRITERUNCHECKEDTAKEN, escape(location));
}

void BaseLog::logMergedAgainstCopy(const wchar_t* location)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_MERGEDAGAINSTCOPY, escape(location));
}

void BaseLog::logMergedAgainstLocal(const wchar_t* location, bool noRecord)
{
    logKey(kLogInformation, 1, noRecord ? IDS_SYNCLOG_MERGEDAGAINSTLOCALUNRECORDED : IDS_SYNCLOG_MERGEDAGAINSTLOCAL,
           escape(location));
}

void BaseLog::logMergedAgainstTakenLocal(const wchar_t* location)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_MERGEDAGAINSTTAKENLOCAL, escape(location));
}

void BaseLog::logMergedAgainstTwinOfOwnWrite(const wchar_t* location)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_MERGEDAGAINSTTWINOFOWNWRITE, escape(location));
}

void BaseLog::logMergedAgainstRebuiltWrite(const wchar_t* location, bool keptTwice, bool noRecord)
{
    // Two flags choose among four texts, but only one of the four is a warning. For example,
    // noRecord without keptTwice gives IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE as information,
    // and keptTwice with a record is information as well.
    const wchar_t* key =
        noRecord
            ? (keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITEKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)
            : (keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITEKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTREBUILTWRITE);
    // With no record, a card both sides hold changed from that write is one no base can merge: each
    // version keeps a value the other side changed or removed, which the user has to be told.
    logKey(noRecord && keptTwice ? kLogWarning : kLogInformation, 1, key, escape(location));
}

void BaseLog::logMergedAgainstOtherLinkChangedWrite(const wchar_t* location, bool keptTwice)
{
    logKey(kLogInformation, 1,
           keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKCHANGEDWRITEKEPTTWICE
                     : IDS_SYNCLOG_MERGEDAGAINSTOTHERLINKCHANGEDWRITE,
           escape(location));
}

void BaseLog::logMergedPastChangedWrite(const wchar_t* location, bool linesRead)
{
    logKey(kLogWarning, 1, linesRead ? IDS_SYNCLOG_MERGEDPASTLINESCHANGEDWRITE : IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE,
           escape(location));
}

void BaseLog::logCopiedWalletSyncedSince(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE, escape(location));
}

void BaseLog::logCopyOfThisWalletSynced(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_COPYOFTHISWALLETSYNCED, escape(location));
}

void BaseLog::logWalletCopiedElsewhereSyncedSince(const wchar_t* location)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_WALLETCOPIEDELSEWHERESYNCEDSINCE, escape(location));
}

void BaseLog::logMergedAgainstUnrecordedRead(const wchar_t* location, bool keptTwice)
{
    logKey(kLogInformation, 1,
           keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDREADKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDREAD,
           escape(location));
}

void BaseLog::logMergedAgainstCopysTakenWrite(const wchar_t* location, bool keptTwice)
{
    logKey(kLogInformation, 1,
           keptTwice ? IDS_SYNCLOG_MERGEDAGAINSTCOPYSTAKENWRITEKEPTTWICE : IDS_SYNCLOG_MERGEDAGAINSTCOPYSTAKENWRITE,
           escape(location));
}

// The reason is passed as an argument and not as the format, so that a percent sign in it is not
// read as a placeholder.
void BaseLog::logMissingLogin(const wchar_t* reason) { log(kLogInformation, 1, L"%ls", escape(reason)); }

void BaseLog::logWalletReencryptedBySync(const wchar_t* name)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_WALLETREENCRYPTEDBYSYNC, escape(name));
}

void BaseLog::logWalletPasswordUpdated(const wchar_t* name)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_WALLETPASSWORDUPDATED, escape(name));
}

void BaseLog::logPasswordKept(const wchar_t* keptFrom, int64_t keptSetAt, const wchar_t* replacedOn,
                              int64_t replacedSetAt)
{
    // A set time of 0 on either side reads "at an unknown time", so the message still makes sense
    // when only one of the two times is known.
    logKey(kLogInformation, 1, IDS_SYNCLOG_PASSWORDKEPT, escape(keptFrom), passwordTimeText(keptSetAt).c_str(),
           escape(replacedOn), passwordTimeText(replacedSetAt).c_str());
}

void BaseLog::logPasswordKeptUntilQuit(const wchar_t* folder, const wchar_t* why)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_PASSWORDKEPTUNTILQUIT, escape(folder), escape(why));
}

void BaseLog::logDifferentVersions(const wchar_t* name1, uint32_t version1, const wchar_t* name2, uint32_t version2)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_DIFFERENTVERSIONS, escape(name1), version1, escape(name2), version2);
}

// The same text as logException gives, but as a warning: m_errorLogged stays as it was and the QA
// log is told of a warning.
void BaseLog::logExceptionAsWarning(const SyncException& exception)
{
    logKey(kLogWarning, 1, IDS_SYNCEXCEPTION_FORMATSTRING, escape(exception.getMessage()));
}

void BaseLog::logWalletUpgraded(const wchar_t* name, uint32_t version)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_WALLETUPGRADED, escape(name), version);
}

void BaseLog::logWalletUpgradedCardsSkipped(const wchar_t* name, uint32_t count)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_WALLETUPGRADEDCARDSSKIPPED, escape(name), count);
}

void BaseLog::logCardWasSkipped(const wchar_t* card)
{
    logKey(kLogWarning, 1, IDS_SYNCLOG_CARDWASSKIPPED, escape(card));
}

void BaseLog::logDifferentWalletMerged(const wchar_t* remoteName, const wchar_t* localName)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_DIFFERENTWALLETMERGED, escape(remoteName), escape(localName));
}

void BaseLog::logReplacedWalletMerged(const wchar_t* localName, const wchar_t* remoteName)
{
    logKey(kLogInformation, 1, IDS_SYNCLOG_REPLACEDWALLETMERGED, escape(localName), escape(remoteName));
}

// Groups do not nest. Called while a group is open, this drops the lines gathered so far, and
// m_runWritten still names the earlier group's part, which the next write would then replace. End
// the open group first.
void BaseLog::beginGroup()
{
    m_groupText.clear();
    m_grouping = true;
}

void BaseLog::endGroup()
{
    if (!m_grouping)
        return;
    std::wstring text = std::move(m_groupText);
    m_groupText.clear();
    // The flag goes down before the write for two reasons. write then forgets the run's part once
    // it is stored, so that the next run is put above it instead of replacing it. And if write
    // throws, the group is already closed, so the destructor does not try to write it a second
    // time.
    m_grouping = false;
    write(text + kBreak);
}

// Stores the whole group so far and keeps it open, so that a run that is cut off still leaves its
// lines in the file. Say the file holds "O", and "|" stands for the break. With line A gathered
// the file becomes "A|O" and "A|" is remembered. After line B the text is "AB|": write takes "A|"
// off the file, is left with "O" and stores "AB|O". Outside a group it does nothing.
void BaseLog::writeRunSoFar()
{
    if (m_grouping)
        write(m_groupText + kBreak);
}

void BaseLog::log(int kind, int indent, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logV(kind, indent, format, arguments);
    va_end(arguments);
}

void BaseLog::logV(int kind, int indent, const wchar_t* format, va_list arguments)
{
    // The size given to formatTextV grows with the format: twice its length, but at least
    // kFormattedPartSize. A null format counts as length 0.
    const unsigned long formatLength = format ? static_cast<unsigned long>(std::wcslen(format)) : 0;
    const std::wstring line =
        formatLine(kind, indent, formatTextV(format, arguments, std::max(2 * formatLength, kFormattedPartSize)));
    // A grouped line reaches the file only with endGroup or writeRunSoFar. Within a group the
    // lines keep the order they were logged in, while separate writes stand newest first.
    if (m_grouping)
        m_groupText += line;
    else
        write(line + kBreak);
}

// More than formatting: it raises the error or warning flag and tells the QA log, so call it once
// for each line meant to be logged. The text goes in as it is, so names in it must already be
// escaped. A new kind needs a case that opens a span, because each kind except kLogRaw gets the
// ending that closes one.
std::wstring BaseLog::formatLine(int kind, int indent, const std::wstring& text)
{
    std::wstring line;
    for (int i = 0; i < indent; ++i)
        line += kIndent;
    switch (kind) {
    case kLogError:
        line += L"<span style=\"color:red\">";
        m_errorLogged = true;
        if (m_qaLog)
            m_qaLog->logErrorWritten(text.c_str());
        break;
    case kLogWarning:
        line += L"<span style=\"color:blue\">";
        m_warningLogged = true;
        if (m_qaLog)
            m_qaLog->logWarningWritten(text.c_str());
        break;
    case kLogInformation: line += L"<span>"; break;
    default: break;
    }
    line += text;
    if (kind != kLogRaw)
        line += kLineEnd;
    return line;
}

void BaseLog::write(const std::wstring& text)
{
    // Cleared first, so that after a failure or an exception the log does not still claim the
    // success of an earlier write.
    m_written = false;
    m_writtenPath.clear();
    cpplib::TCRefPtr<cpplib::FileSystem> files = fileSystem();
    // The runs before this one: in a fallback while one holds the newest, else in the log's place.
    std::wstring newest = m_path;
    for (const std::wstring& fallback : m_fallbackPaths)
        if (files->fileExists(fallback.c_str())) {
            newest = fallback;
            break;
        }
    // A text that fills the bound by itself leaves no room for older runs, so the old log is not
    // even read. Otherwise the run's own earlier part is taken off here, before the new text,
    // which contains its lines again, goes on top.
    const std::wstring older =
        text.size() < kKeptCharacters ? withoutRunPart(readOldLog(*files, newest), m_runWritten) : std::wstring();
    if (text.empty() && older.empty())
        throw SyncException(IDS_SYNCEXCEPTION_UNABLETOWRITETOLOGFILE, m_path.c_str());

    const std::wstring folder = files->parentFolderPath(m_path.c_str());
    // The result is not looked at: if the folder cannot be made, writing the file in it fails
    // below and the fallbacks get their turn.
    if (!folder.empty() && !files->isDirectory(folder.c_str()))
        files->createDirectoryPath(folder.c_str());
    int error = 0;
    if (writeLogFile(m_path, text, older, error)) {
        // The log is whole in its place again.
        for (const std::wstring& fallback : m_fallbackPaths)
            if (fallback != m_path && files->fileExists(fallback.c_str()))
                files->deleteFile(fallback.c_str());
        m_written = true;
        m_writtenPath = m_path;
        // Remembered only while the group is open, when a later write has to replace this part.
        // For an ended group or a single line it is emptied, which makes the text part of the
        // older log.
        m_runWritten = m_grouping ? text : std::wstring();
        return;
    }
    // Taken before the fallbacks are tried, because a failing fallback overwrites error, while the
    // note must name the reason the log's own place failed.
    const std::wstring cause = platformErrorText(error);
    if (m_qaLog)
        m_qaLog->logLogFileNotWritten(m_path.c_str(), cause.c_str());
    // A run's lines are never lost for want of room where the log is: they go elsewhere, saying so.
    for (const std::wstring& fallback : m_fallbackPaths) {
        std::string fallbackFolder;
        // A fallback whose path cannot be converted or whose private folder cannot be made is
        // passed over, and the next one is tried.
        if (!wideToPath(files->parentFolderPath(fallback.c_str()).c_str(), fallbackFolder) ||
            !makePrivateFolder(fallbackFolder))
            continue;
        // Made anew for each fallback, as it names the path. Going through formatLine, it also
        // raises the warning flag. It is not added to m_groupText, so it stands only in the
        // fallback's file.
        const std::wstring note =
            formatLine(kLogWarning, 1,
                       formatText(resourceText(IDS_SYNCLOG_LOGKEPTELSEWHERE).c_str(), escape(m_path.c_str()),
                                  cause.c_str(), escape(fallback.c_str())));
        const std::wstring noted = withLineAfterRule(text, note);
        if (writeLogFile(fallback, noted, older, error)) {
            m_written = true;
            m_writtenPath = fallback;
            // The part is remembered with the note in it, exactly as it stands at the top of the
            // fallback. Remembering the plain text would make the next write miss it and keep the
            // run's lines twice.
            m_runWritten = m_grouping ? noted : std::wstring();
            return;
        }
    }
    // Nowhere to write: a run still going replaces its part later; an ended run has none.
    if (!m_grouping)
        m_runWritten.clear();
}

bool BaseLog::writeLogFile(const std::wstring& path, const std::wstring& text, const std::wstring& older, int& error)
{
    std::wstring content = text + older;
    // Only older runs are cut. A text that reaches the bound by itself is stored whole, and write
    // passes no older log with it.
    if (content.size() > kKeptCharacters && text.size() < kKeptCharacters) {
        // Cut at a line end so that no line is left half.
        const size_t lineEnd = content.rfind(L'\n', kKeptCharacters);
        // With a bound of 10, "abc\ndefg\nhijkl" has its last line end at or before index 10 at
        // index 8, so "abc\ndefg" is kept and that line end goes too. With no line end within the
        // bound, only the new text stays.
        content.resize(lineEnd == std::wstring::npos ? text.size() : lineEnd);
    }
    // Written beside the old log and renamed over it, so that a crash never leaves a cut log.
    const std::string bytes = wideToUtf8String(content.c_str(), static_cast<int>(content.size()));
    ReplacementFile file(path.c_str());
    // The target is replaced only after all bytes were written; if either step fails, the caller
    // gets the error. On success error is left untouched.
    if (file.write(bytes.data(), bytes.size()) && file.replaceTarget())
        return true;
    error = file.lastError();
    return false;
}

// In a group, call this right after beginGroup: withLineAfterRule looks for the rule only at the
// very start of the run's text. Outside a group the rule is written to the file at once, without
// the break that follows a line.
void BaseLog::writeSeparator()
{
    if (m_grouping)
        m_groupText += L"<hr>\n";
    else
        write(L"<hr>\n");
}

// The pointer belongs to the pool, not to the caller, who must not free it.
const wchar_t* BaseLog::escape(const wchar_t* text) { return m_escapePool.escape(text); }

} // namespace Sync
