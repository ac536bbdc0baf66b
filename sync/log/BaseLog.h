#pragma once
#include "sync/log/BaseQALog.h"
#include "sync/log/HtmlEscapePool.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

class SyncException;

// Line kinds of the sync log.
enum LogKind : int { kLogError = 0, kLogWarning = 1, kLogInformation = 2, kLogRaw = 3 };

// The user's sync log: coloured HTML lines, collected per run and put at the top of the log file,
// which keeps at most 25,000 characters. Errors and warnings are copied to the QA log.
class BaseLog {
public:
    BaseLog(BaseQALog* qaLog, const wchar_t* path);
    BaseLog(const BaseLog&) = delete;
    BaseLog& operator=(const BaseLog&) = delete;
    // A pending group is written; a failure to write it is swallowed.
    virtual ~BaseLog();

    void setPath(const wchar_t* path) { m_path = path ? path : L""; }
    const std::wstring& path() const { return m_path; }
    // Where the log goes, in this order, while its path cannot be written.
    void setFallbackPaths(std::vector<std::wstring> paths) { m_fallbackPaths = std::move(paths); }
    // Where the last write went: the path, a fallback, or nowhere (empty).
    const std::wstring& writtenPath() const { return m_writtenPath; }
    bool hasWarnings() const { return m_warningLogged; }
    bool hasErrors() const { return m_errorLogged; }
    // Whether the last write reached the file.
    bool wasWritten() const { return m_written; }

    virtual void logFoundDifferentKestrinVersionOnDevice();
    virtual void logNeitherSideChangedBySync();
    virtual void logException(const SyncException& exception);
    virtual void logUnexpectedCppException();
    virtual void logFileIsOlderThanLastSync(const wchar_t* name);
    virtual void logWalletChangedBySync(const wchar_t* name);
    // A card is given as messages name it (cardReference), at the start of a sentence.
    virtual void logCardChangedOnBothSides(const wchar_t* card, const wchar_t* newName);
    virtual void logUnableToBackupWallet(const wchar_t* source, const wchar_t* destination, int errorNumber);
    virtual void logWalletReencryptedBySync(const wchar_t* name);
    virtual void logWalletPasswordUpdated(const wchar_t* name);
    // Which password both sides now have, and which it replaced: the side each was on and when each
    // was set (seconds since 1970 by the clock of the computer it was set on; 0 when not known).
    virtual void logPasswordKept(const wchar_t* keptFrom, int64_t keptSetAt, const wchar_t* replacedOn,
                                 int64_t replacedSetAt);
    // The password of the FTP folder the user typed could not be kept where passwords are kept
    // (`why`): it is kept until the program quits.
    virtual void logPasswordKeptUntilQuit(const wchar_t* folder, const wchar_t* why);
    virtual void logDifferentVersions(const wchar_t* name1, uint32_t version1, const wchar_t* name2, uint32_t version2);
    virtual void logExceptionAsWarning(const SyncException& exception);
    virtual void logWalletUpgraded(const wchar_t* name, uint32_t version);
    virtual void logWalletUpgradedCardsSkipped(const wchar_t* name, uint32_t count);
    virtual void logCardWasSkipped(const wchar_t* card);
    virtual void logDifferentWalletMerged(const wchar_t* remoteName, const wchar_t* localName);
    // Another wallet in the linked one's place here was merged into the location's at the user's word.
    virtual void logReplacedWalletMerged(const wchar_t* localName, const wchar_t* remoteName);
    // The location's copy does not hold this computer's last upload there, made at `madeAt`
    // (seconds since 1970), or the copy it last read there at `readAt`; or no evidence of either
    // was kept with the last-sync copy. Each is merged as on a first sync.
    virtual void logCopyMissedOurUpload(const wchar_t* location, int64_t madeAt);
    virtual void logCopyMissedWhatWeRead(const wchar_t* location, int64_t readAt);
    virtual void logDescentNotRecorded(const wchar_t* location);
    virtual void logLocalNotDescended(const wchar_t* localName, const wchar_t* location, int64_t syncedAt);
    // The last sync left no mark in the local wallet (it could not write it), so nothing shows what it holds.
    virtual void logLocalNotMarked(const wchar_t* localName, const wchar_t* location, int64_t syncedAt);
    // The copy, or the local wallet, holds more writes since the last sync than its record of them
    // reaches back through: neither put in its place nor put back, only not shown to descend.
    virtual void logCopyPastItsRecord(const wchar_t* location, int64_t readAt);
    virtual void logLocalPastItsRecord(const wchar_t* localName, const wchar_t* location, int64_t syncedAt);
    // The local wallet holds a later sync of this link than the record, whose write the copy does not
    // hold: merged against the record, what that sync took from the copy reads as the copy's change.
    virtual void logRecordOlderThanLocal(const wchar_t* localName, const wchar_t* location, int64_t syncedAt);
    // The copy descends from the base before the last one, and was merged three ways against it;
    // `keptTwice`: the merge kept a card in two versions (changed on both sides, or beside a copy that
    // holds values changed here).
    virtual void logMergedAgainstEarlierBase(const wchar_t* location, bool keptTwice);
    virtual void logMergedAgainstOtherLinkBase(const wchar_t* location, bool keptTwice);
    // What a merge removed from a wallet (`from`), and because of which wallet: a card deleted there
    // since the last sync, a picture or attachment removed or replaced there, a conflict copy whose
    // values were changed or deleted there (its side of origin), a copy held twice.
    virtual void logCardDeletedBySync(const wchar_t* card, const wchar_t* from, const wchar_t* deletedIn);
    virtual void logFileRemovedBySync(bool isPicture, const wchar_t* fileName, const wchar_t* card, const wchar_t* from,
                                      const wchar_t* changedIn);
    virtual void logCopySuperseded(const wchar_t* copy, const wchar_t* from, const wchar_t* origin);
    virtual void logCopyTwinRemoved(const wchar_t* copy, const wchar_t* from, const wchar_t* twin);
    // A copy that stays a card of its own although its side of origin changed its source since.
    virtual void logCopyKeptAsCard(const wchar_t* copy, const wchar_t* origin);
    // A conflict copy another computer made, new to `wallet`, keeps values of its source that were
    // changed in `wallet` since the last sync.
    virtual void logCopyHoldsReplaced(const wchar_t* copy, const wchar_t* source, const wchar_t* wallet);
    // A conflict copy another computer made, new to `wallet`, of a card deleted in `wallet` since the
    // last sync, was kept as a card of its own.
    virtual void logCopyOfDeletedKept(const wchar_t* copy, const wchar_t* source, const wchar_t* wallet);
    // A card deleted in `wallet` since the last sync is back: the copy at `location` holds it in a
    // version an earlier sync here had, which this computer has changed since.
    virtual void logDeletedCardSetBack(const wchar_t* card, const wchar_t* wallet, const wchar_t* location);
    // The same-name pass: a card removed as the same as another of its name, a card renamed for
    // another card of its name that is not a version of it.
    virtual void logSameCardRemoved(const wchar_t* removed, const wchar_t* kept);
    virtual void logCardsOfOneName(const wchar_t* card, const wchar_t* newName);
    // A card kept in both versions where the base lacks it, so that nothing tells which side changed
    // it: renamed by the same-name pass (`newName`), or the other version kept as `copy`.
    virtual void logCardKeptWithoutBase(const wchar_t* card, const wchar_t* newName);
    // A card kept in both versions whose base is a write a program that records no sync changed, that
    // change touching it: renamed (`newName`), or the other version kept as `copy`.
    virtual void logCardKeptPastUnmarkedChange(const wchar_t* card, const wchar_t* newName);
    virtual void logCardKeptPastUnmarkedChangeAs(const wchar_t* card, const wchar_t* copy);
    // A card kept in both versions whose names already differ: changed on both sides since the base
    // (`againstBase`), or differing where the base lacks it.
    // A card removed from both wallets as the numbered card `kept`, a listed copy of it or its
    // source, holds the same.
    virtual void logNumberedVersionRemoved(const wchar_t* removed, const wchar_t* kept);
    virtual void logCardKeptTwiceAs(bool againstBase, const wchar_t* card, const wchar_t* copy);
    // The last-sync copy is older than a write of this link both sides hold, and no state both had
    // since is kept: merged as on a first sync.
    virtual void logBaseOlderThanSides(const wchar_t* localName, const wchar_t* location);
    // As above, where a sync of this link stopped before it kept its record: that too can leave it.
    virtual void logBaseOlderThanSidesOrStop(const wchar_t* localName, const wchar_t* location);
    // Merged against the last-sync copy while both sides hold a newer state (carried from another
    // location), and the merge kept a card twice or brought one back.
    virtual void logMergedPastNewerState(const wchar_t* location);
    // The same, merged against a kept earlier base: what both had then is not the state both last had.
    virtual void logEarlierBasePastNewerState(const wchar_t* location);
    // The same, merged against another link's state carried into the copy: the copy and this wallet
    // both hold a later state the copy's writer made, which no base here keeps.
    virtual void logOtherLinkBasePastNewerState(const wchar_t* location);
    // Merged against a base that lacks cards both sides hold in different versions (taken from a
    // newer state no sync here kept: a home folder copied before it synced them), and the merge kept
    // one of them in both versions. `changedWithoutMark`: the copy was changed since its newest write
    // by a writer that adds no mark, which made such versions.
    virtual void logMergedPastUnkeptState(const wchar_t* location, bool changedWithoutMark);
    // A sync with no record of an earlier one met a copy that shares a past with the local wallet
    // (a card both hold, or a state carried in from another location), and the sides differed:
    // merged as on a first sync.
    virtual void logFirstSyncSharedPast(const wchar_t* location);
    // A sync with no record met a copy whose own writes are those of the wallet's file at another
    // location (one file copied from the other), and no kept base holds them: merged as on a first sync.
    virtual void logCopySharesOtherLocationsWrites(const wchar_t* location);
    // The copy holds a write made under this link's writer that this computer did not make (a copied
    // home or sync data folder): its changes are taken as another computer's.
    virtual void logWriterShared(const wchar_t* location);
    // The copy holds a write made under a writer id this computer left on finding it shared (a home
    // copied before then), or under one another computer took in place of this computer's (a copied
    // home that found it shared), and the merge took cards only the copy held.
    virtual void logFormerWriterAdded(const wchar_t* location);
    // A merge kept a card in both versions, added cards only this side held, or kept cards the copy
    // deleted that this side changed, and the mark of this link's count in the copy, which alone
    // shows a copied home, was left unknown by an older version, or cannot be shown known because the
    // copy's marks no longer reach back to the base (pastTheMarks); or it took cards only the copy
    // held where an older version's writes may hide a copied home's (cardsTaken, never past the marks).
    virtual void logWriterUnchecked(const wchar_t* location, bool keptTwice, bool cardsAdded, bool deletedKept,
                                    bool cardsTaken, bool pastTheMarks);
    // The copy is a state the local wallet took in an earlier sync, merged three ways against.
    virtual void logMergedAgainstCopy(const wchar_t* location);
    // The copy was changed since its newest write by a writer that adds no mark (or, `noRecord`, no
    // record of the link is kept), and merged three ways against the local wallet, which holds just
    // what a write the copy descends from left.
    virtual void logMergedAgainstLocal(const wchar_t* location, bool noRecord);
    // A write of the copy's line took in the local wallet in just the state it is in (changed since its
    // newest write): merged three ways against the local wallet as it is.
    virtual void logMergedAgainstTakenLocal(const wchar_t* location);
    // The copy does not hold this computer's last upload, but another write took in a state of this
    // wallet an upload of this computer's took, from the same copy: merged three ways against that upload.
    virtual void logMergedAgainstTwinOfOwnWrite(const wchar_t* location);
    // The newest state both sides hold is a write whose copy this wallet took changed by a writer that
    // adds no mark; merged three ways against that write's cards, as it recorded them. Or, `noRecord`, no
    // record of the link is kept, and the copy descends from the local wallet's newest write, whose
    // cards' digests it kept.
    virtual void logMergedAgainstRebuiltWrite(const wchar_t* location, bool keptTwice, bool noRecord);
    // The same of a write at another location of the wallet, which the copy carries.
    virtual void logMergedAgainstOtherLinkChangedWrite(const wchar_t* location, bool keptTwice);
    // A first sync merged against the local wallet's newest write rebuilt, where the computer that
    // made that write synced the copy since: the local wallet is a copy of its wallet, and a change
    // made before the copy counted on both sides kept a card twice or brought one back.
    virtual void logCopiedWalletSyncedSince(const wchar_t* location);
    // The copy holds a sync made with no record from a copy of this wallet taken after its newest
    // write and its changes since, and the merge kept a card twice or kept one the copy lacks.
    virtual void logCopyOfThisWalletSynced(const wchar_t* location);
    // Another wallet that held this one as a sync of it here that reached no location left it synced
    // the copy since (a copy of this wallet or home folder): a card only the copy holds was taken, or a
    // card kept twice, where that card can be one added and deleted here since.
    virtual void logWalletCopiedElsewhereSyncedSince(const wchar_t* location);
    // Merged against a write whose copy this wallet took changed by a writer that adds no mark, where
    // the copy's line may or may not hold that change: a card it touched was kept past the copy's
    // deletion, or kept in both versions.
    // `linesRead`: this computer never read that write changed, but both sides' lines list the same
    // read of it: each took the change, and this computer keeps the write only as it was left.
    virtual void logMergedPastChangedWrite(const wchar_t* location, bool linesRead);
    // No record of the link is kept; the copy descends not from the local wallet's newest write but
    // from the copy that write took in, whose cards' digests it kept: merged against those cards.
    virtual void logMergedAgainstUnrecordedRead(const wchar_t* location, bool keptTwice);
    // No record of the link is kept; the copy kept the cards' digests of the newest write both hold
    // (one its newest write took in, or that write): merged against those cards.
    virtual void logMergedAgainstCopysTakenWrite(const wchar_t* location, bool keptTwice);
    // The pair was synchronized and its last-sync copy kept, but the record beside the copy could
    // not be written (an error, though nothing that was synchronized is undone).
    virtual void logRecordNotSaved(bool earlierBase, const wchar_t* localName, const wchar_t* location,
                                   const wchar_t* recordPath, const wchar_t* cause);
    // Why a location's log-in lacked its password or token, as its target said.
    virtual void logMissingLogin(const wchar_t* reason);
    virtual void beginGroup();
    virtual void endGroup();
    // The run's lines so far reach the log, in place of what the run wrote there before, so that a
    // process killed after a commit leaves the lines of what that commit made true. The run's end
    // writes its part over them in turn.
    void writeRunSoFar();
    virtual void log(int kind, int indent, const wchar_t* format, ...);
    // Formats one line and collects it (while grouping) or writes it.
    virtual void logV(int kind, int indent, const wchar_t* format, va_list arguments);
    // Puts the text at the top of the log file, within the size bound; while the file cannot be
    // written, at the top of the first fallback that can, with a line that says so. What the run
    // wrote there so far is replaced, not kept below.
    virtual void write(const std::wstring& text);
    virtual void writeSeparator();
    virtual const wchar_t* escape(const wchar_t* text);

    // The log file keeps at most maxSize / 2 characters.
    static constexpr uint32_t maxSize = 50000;

protected:
    // A line whose format is the text of a "Sync" resource key.
    void logKey(int kind, int indent, const wchar_t* key, ...);
    // The HTML of one line of that kind; errors and warnings are counted and copied to the QA log.
    std::wstring formatLine(int kind, int indent, const std::wstring& text);
    // The text above the older runs, cut to the size bound; false with the system's error.
    static bool writeLogFile(const std::wstring& path, const std::wstring& text, const std::wstring& older, int& error);

    bool m_warningLogged = false;
    bool m_errorLogged = false;
    bool m_runStarted = false;
    std::wstring m_groupText;
    bool m_grouping = false;
    std::wstring m_path;
    std::vector<std::wstring> m_fallbackPaths;
    std::wstring m_writtenPath;
    // The run's part at the top of the log as its last write left it (with the fallback's note).
    std::wstring m_runWritten;
    HtmlEscapePool m_escapePool;
    bool m_written = false;
    BaseQALog* m_qaLog;
};

} // namespace Sync
