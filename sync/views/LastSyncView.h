#pragma once
#include "sync/descent/DescentEvidence.h"
#include "sync/descent/StoredDigests.h"
#include "sync/descent/WriteDigests.h"
#include "sync/log/SyncException.h"
#include "sync/views/RemoteIdentity.h"
#include "sync/views/WorkingCopyView.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sync {

class AttachedFileManager;
class BufferedCard;

// The last-sync copy was kept, but the record beside it, or the earlier base, could not be written.
class RecordNotSaved : public SyncException {
public:
    RecordNotSaved(const std::wstring& path, const std::wstring& cause, bool earlierBase = false);
    const std::wstring& path() const { return m_path; }
    const std::wstring& cause() const { return m_cause; }
    bool isEarlierBase() const { return m_earlierBase; }

private:
    std::wstring m_path;
    std::wstring m_cause;
    bool m_earlierBase;
};

// What a base rebuilt from a write's digests left out (`LastSyncView::rebuildBase`).
enum class RebuiltCards { Every, HeldByBothLeftOut, HeldByOneUnproven };

// The ".lastsync" copy of a pair: the state both sides agreed on after the previous sync, with the
// two commit counters they had then and the evidence of which copy at the location it belongs to
// (DescentEvidence), both in one settings section, so one commit keeps the three together. Its
// cards keep only their plain part. Changed in a copy beside it, it replaces the file when the run
// finishes it, after the location's view: a working copy's upload comes first.
class LastSyncView : public RollbackCopyView {
public:
    LastSyncView(TandrelSyncContext& context, const wchar_t* path, bool keepsSections);

    bool keepsFileSections() override { return m_keepsSections; }
    bool isLastSyncCopy() override { return true; }
    bool cardsMustExist() override { return false; }
    bool wantsOpenOption() override { return true; }
    // An older file is upgraded; one that cannot be, or that is damaged, is replaced by a new,
    // empty copy.
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    void addCard(const BufferedCard& card) override;
    bool saveSyncState() override;
    // Keeps the changes (the base they replace kept as the earlier base when the copy at the
    // location moved on from it), and the identity of the remote they were made with when one was
    // recorded; RecordNotSaved when only the identity or the earlier base could not be written (the
    // changes are kept all the same: the pair's wallets took them).
    void finish() override;

    // The stored card, or an empty one; the card buffer is not used.
    void getCardIfPresent(int64_t id, BufferedCard& card) override;
    // Opened to be rewritten (mode 2), the copy holds only what this use put in: a card it did not
    // add reads as absent, as in a new copy, though the file still holds the one of the last sync.
    void getCard(int64_t id, BufferedCard& card) override;
    void getCommitCounts(uint32_t& local, uint32_t& remote);
    void setCommitCounts(uint32_t local, uint32_t remote);
    // The digests of the cards' records both sides held at the end of the last sync, stored with
    // the evidence; nothing when none were (a copy made by an older version, or one too large).
    const std::optional<StoredDigests>& recordedDigests();
    // The digests the evidence committed by the next setCommitCounts keeps; none unless given.
    void noteDigests(std::optional<StoredDigests> digests) { m_newDigests = std::move(digests); }
    // The marks of other files' states the copy the evidence names carried (CarriedMarks), stored with
    // the evidence: which states of the wallet's other locations this base holds. None in a copy
    // made by an older version.
    const CarriedMarks& recordedCarried();
    // The digests of a write whose file a writer that adds no mark had changed when a merge of this
    // link read it, kept since (the local wallet holds that write's mark, not its cards); none where
    // no such file was read, or by an older version.
    const std::optional<WriteDigests>& recordedChangedWrite();
    // That write's cards as the merge read them, changed, kept with it; none where they could not be
    // listed, or by an earlier version.
    const std::optional<WriteDigests>& recordedChangedRead();
    // Such a write, read by this merge, with its cards as read: committed with the evidence by the
    // next setCommitCounts.
    void noteChangedWrite(const WriteDigests& write, std::optional<WriteDigests> read = std::nullopt)
    {
        m_newChangedWrite = write;
        m_newChangedRead = std::move(read);
    }
    // The cards of `view` as read now, listed as that write's (`mark`'s); none past the list's bound,
    // or where a record cannot be read.
    static std::optional<WriteDigests> cardsAsRead(WalletView& view, uint64_t mark);
    // The evidence stored with the base as it was opened; nothing when it has none (a copy made by
    // an older version, or one whose counts a version that keeps none rewrote).
    std::optional<DescentEvidence> descentEvidence();
    // This computer's next write of the copy at the location, whose marks these are; `known` are the
    // counts of the base the copy was shown to descend from.
    CopyWrite nextWrite(const CopyMarks& copy, const WriterCounts& known);
    // The same write's mark in the local wallet, whose marks these are, under this link's writer; it
    // keeps the wallet's newest state where the wallet changed since (PastStates).
    CopyWrite localWrite(const CopyMarks& local, uint64_t mark);
    // The copy at the location is now the one with these marks, written by this computer or only
    // read: the evidence committed with the base by the next setCommitCounts.
    void noteCopy(const CopyMarks& copy, bool wroteIt);
    // The local wallet now has these marks: evidence of the same commit.
    void noteLocal(const CopyMarks& local);
    // Another computer writes under this link's writer id: this one writes under a new one from now.
    void takeFreshWriter();
    // The id this run left for a new one (takeFreshWriter); 0 where it took none.
    uint64_t writerLeft() const { return m_writerLeft; }
    // The base is rebuilt from nothing (every record counts as new on both sides). `keepOld`: the
    // base in force is a state the local wallet holds, kept as an earlier base once the copy moves
    // on (another replica may build on it).
    void dropBase(bool keepOld);
    // The kept earlier base (`earlier`'s file) is the base of this merge instead; the base in force
    // is kept as above.
    void adoptBase(const std::wstring& earlier, bool keepOld);
    // Another link's kept base (`base`'s file) is the base of this merge: its cards, not its counts or
    // writer, which are of the other link's file. The base in force is kept as above.
    void adoptOtherLinkBase(const std::wstring& base, bool keepOld);
    // The copy at the location, as read, is the base of this merge: a state both sides had that no
    // kept base names. The base in force goes where it is older than it, and is kept where
    // `keepOld` (a copy put back from an older version: the base may be a state both still share).
    void takeBaseFrom(WalletView& remote, bool keepOld);
    // The cards of a write both sides hold (its digests, `write`) are the base of this merge: each card
    // from the side whose record, and header where the write kept its digest, is still the write's,
    // none where neither side's is (both changed it since, or one changed and one deleted it). The
    // categories both sides hold alike are the base's. The base in force is kept as dropBase keeps it.
    // Answers which cards a side still holds as the write's record were left out, as what no digest
    // covers (where their files lie; the name and category where the write kept no headers' digests)
    // may have changed alone: none, only cards both sides hold (kept in both versions; so too a card
    // the write does not list that both hold apart), or a card only one side holds, whose files or
    // header nothing shows were the write's (the other side's deletion would drop them).
    // `foldersList`: `write` is the copy's own list of that write, as the folder held it.
    // `localList`: the local wallet's own list of the same state, by which the local side's records
    // are judged.
    RebuiltCards rebuildBase(WalletView& local, WalletView& remote, const WriteDigests& write, bool keepOld,
                             bool foldersList = false, const WriteDigests* localList = nullptr);
    // The base in force holds `write`'s state, whose file a merge of this wallet's read changed by a
    // writer that adds no mark (`read`: its cards as read; this link's, or another's), and the local
    // wallet took that change. A card the copy still holds just as read, files too, shows the copy's
    // line held the change: that card is the base's (a card the local wallet still holds as the write
    // left it stays the write's); so too a copy card of the write's own record with the name, category
    // or files as read, where the change touched those (its merge kept the record). Where the
    // copy's line lists that very read (`lineHeldRead`), so is a card the local wallet holds as read:
    // the copy changed or deleted it since. Answers which cards were taken so, each with the digests of
    // the records that then stand for it on each side.
    std::vector<std::pair<int64_t, StoredDigests::Pair>> takeCardsAsRead(WalletView& local, WalletView& remote,
                                                                         const WriteDigests& write,
                                                                         const WriteDigests& read, bool lineHeldRead);
    // The copy at the location as this run read it, before the merge changes it: its cards, with
    // evidence of that copy. A run that then writes over it keeps it as the newest earlier base,
    // the copy another computer's next upload descends from (`keepReadCopy`). One that cannot be
    // made or committed is not kept, and finish says so; the pair goes on.
    void takeReadCopy(WalletView& remote);
    // Before the pair's commits: the read copy is committed beside the pending base, with the
    // commit counts as read and the local wallet's marks after the pair's write (which takes it in).
    void commitReadCopy(uint32_t local, uint32_t remote, const CopyMarks& localAfter);
    // After the location's commit: when the run wrote over the copy it read, finish keeps the read
    // copy; else it is dropped with this copy's next commit, which names the copy as it is.
    void keepReadCopy(bool wroteOver);
    // Before the pair's commits: the merge is committed as the base it is to be, with the evidence
    // of the pair's write (`local` and `remote` are the marks both files get from it) and the
    // commit counts as read, so that a run stopped after the location's commit leaves the true
    // common state behind; the copy stays open for the evidence of the commits themselves. A copy
    // only read (the local wallet made from it) is not this computer's write (`wroteCopy`).
    void commitMerge(const CopyMarks& local, const CopyMarks& remote, uint32_t localCount, uint32_t remoteCount,
                     bool wroteCopy = true);
    // Before the copy is opened for a two-way merge: a run that stopped after the local wallet took
    // its merge left that merge committed beside the copy (and the copy it read). The merge is the
    // base in force when both sides hold its write, and the copy as read when only the local
    // wallet does and the location still holds that copy; else what it left goes.
    void takeStoppedMerge(const CopyMarks& local, WalletView& remote);
    // Whether this run took a stopped run's merge as the base in force: its write reached both files
    // here, but no finished run recorded that it ever left this computer.
    bool tookStoppedMerge() const { return m_tookStoppedMerge; }
    // Whether a run of this link stopped after it committed its merge beside this copy and before it
    // kept its record (whether or not this run took that merge).
    bool foundStoppedMerge() const { return m_foundStoppedMerge; }
    // When a run stopped after the location took its write (the copy holds the merge it committed
    // beside this copy) and the local wallet no longer holds that write (put back from a backup
    // since): the time of that run. The write in the copy is this computer's own.
    std::optional<int64_t> stoppedWriteNotHeldBy(const CopyMarks& local, const CopyMarks& copy) const;
    // The pair's commit pass failed before this copy was put in place (an upload that did not go
    // through): what the pair committed beside it stays for the next run to judge, as after a stop.
    void leaveForNextRun();
    // The evidence kept in the last-sync copy or kept base at `path`; nothing when there is none or
    // the file cannot be read.
    static std::optional<DescentEvidence> evidenceIn(const std::wstring& path, bool keepsSections);
    // The same for the digests kept with it.
    static std::optional<StoredDigests> digestsIn(const std::wstring& path, bool keepsSections);
    // The same for the changed write kept with it.
    static std::optional<WriteDigests> changedWriteIn(const std::wstring& path, bool keepsSections);
    // That write's cards as the merge read them (recordedChangedRead) in the kept copy at `path`.
    static std::optional<WriteDigests> changedReadIn(const std::wstring& path, bool keepsSections);
    // The same for the carried marks kept with it; none when there are none.
    static CarriedMarks carriedIn(const std::wstring& path, bool keepsSections);
    // Hands each of these cards the kept base at `path` holds to `visit`, read through a file manager
    // of its own; nothing when the file cannot be read.
    static void visitCardsIn(const std::wstring& path, bool keepsSections, const std::vector<int64_t>& ids,
                             const std::function<void(const BufferedCard&, const AttachedFileManager&)>& visit);
    // How many bases before this one are kept: a computer that syncs several times with its own
    // replica before the service carried another's upload still has the copy both had.
    static constexpr int kEarlierBases = 8;
    // Where the `n`th base before this one (1 the newest) is kept: "<copy>.previous", then
    // "<copy>.previous.2" …, the name shortened where it and the ".pending" copy it is made through
    // would not fit.
    std::wstring earlierBasePath(int n = 1) const { return earlierBasePathOf(m_target, n); }
    static std::wstring earlierBasePathOf(const std::wstring& lastSyncPath, int n = 1);
    // Every file a link's copy at this path keeps: the copy, its record, the earlier bases, and the
    // copies they are changed through.
    static std::vector<std::wstring> filesOf(const std::wstring& lastSyncPath);
    // Where the copy as read is committed until finish keeps it ("<copy>.read", through its
    // ".pending" copy).
    static std::wstring readCopyPathOf(const std::wstring& lastSyncPath);
    // Where a later sweep's view keeps what an earlier sweep of the run committed before it holds
    // its own merge there ("<copy>.swept", through its ".pending" copy).
    static std::wstring earlierSweepPathOf(const std::wstring& lastSyncPath);
    // The last-sync copies of the wallet's other links.
    void setOtherLinks(std::vector<std::wstring> lastSyncPaths) { m_otherLinks = std::move(lastSyncPaths); }
    const std::vector<std::wstring>& otherLinks() const { return m_otherLinks; }
    // Every file of the other links that may hold a base with its evidence: their last-sync copies
    // (also as this run changed them, not yet in place), the copies as read and the earlier bases.
    std::vector<std::wstring> otherLinkBases() const;
    // The wallet this copy was last made with; nothing when that is not known (a copy made before
    // identities were kept, or none at all).
    std::optional<RemoteIdentity> recordedRemote();
    // The wallet this sync made the copy with (once the copy is committed), written beside it by
    // finish; a close without commit forgets it.
    void recordRemote(const RemoteIdentity& identity) { m_newRemote = identity; }
    std::wstring identityPath() const { return m_target.empty() ? m_target : m_target + L".identity"; }

    // The size of the counts section: local then remote count, each u32 little-endian.
    static constexpr uint32_t kCountsSize = 8;

private:
    template <typename Kept, typename Read>
    static std::optional<Kept> keptIn(const std::wstring& path, bool keepsSections, const Read& read);
    void loadCounts();
    // The changed write's extra lists, from `at` on, after its own list.
    // Where the parts after them begin.
    size_t readChangedWriteExtras(const std::vector<uint8_t>& bytes, size_t at);
    static void appendChangedRead(std::vector<uint8_t>& bytes, const WriteDigests& read, uint64_t tie);
    // The cards as read of that write (`mark`) at `at`; none where not all three lists are there.
    static std::optional<WriteDigests> changedReadAt(const std::vector<uint8_t>& bytes, size_t at, uint64_t mark,
                                                     uint64_t tie);
    // takeStoppedMerge for the copy now beside this one: whether it became the base in force.
    bool takeStoppedCopy(const CopyMarks& local, WalletView& remote);
    // Where the location took neither the stopped merge at `merged` nor the copy it read, which a
    // writer that adds no mark had changed: keeps that merge for its record of the write read changed.
    void keepChangedWriteOf(const std::wstring& merged, const CopyMarks& local, const CopyMarks& copy);
    // The stopped merge at `merged` recorded a write it read changed without a mark, which both the
    // copy and the local wallet hold.
    bool changedWriteHeld(const std::wstring& merged, const CopyMarks& local, const CopyMarks& copy) const;
    void makeReadCopy(WalletView& remote);
    // Puts the remote's categories, cards, settings and key ring into this copy, opened to be
    // rewritten.
    void copyContentOf(WalletView& remote);
    // Keeps `bases` as the newest earlier bases, the newest first, each moved (a committed copy of
    // its own) or copied; the cause when one could not be written (any old one is gone then), empty
    // when each was.
    std::wstring keepEarlierBases(const std::vector<std::pair<std::wstring, bool>>& bases);
    // The files that become the newest earlier bases, the newest first, and whether each is moved
    // (a committed copy of its own) rather than copied.
    std::vector<std::pair<std::wstring, bool>> basesToKeep();
    void upgrade();
    // Deletes the copy so that the sync goes on with a new one, logging why.
    void startAnew(const SyncException& cause, uint32_t code, bool asWarning);

    uint32_t m_newCounts[2] = {0, 0};
    uint32_t m_savedCounts[2] = {0, 0};
    bool m_loaded = false;
    bool m_rewriting = false;
    bool m_keepsSections;
    std::optional<RemoteIdentity> m_newRemote;
    // The evidence as stored, as it is to be stored, and as the base had it when first opened.
    std::optional<DescentEvidence> m_savedEvidence, m_newEvidence, m_openedEvidence;
    std::optional<StoredDigests> m_savedDigests, m_newDigests;
    CarriedMarks m_savedCarried, m_newCarried;
    std::optional<WriteDigests> m_savedChangedWrite, m_newChangedWrite;
    std::optional<WriteDigests> m_savedChangedRead, m_newChangedRead;
    // This link as a writer, and the highest count it used that the evidence showed.
    uint64_t m_writer = 0;
    uint64_t m_ownCount = 0;
    // The writer was taken anew in this run, or handed on: no evidence read later (an earlier
    // base's) names it.
    bool m_writerGiven = false;
    uint64_t m_writerLeft = 0;
    // The base this run started from is a state the local wallet holds: once the copy moves on,
    // it becomes the newest earlier base (after the copy as read).
    bool m_keepBase = true;
    // What an earlier sweep committed is kept aside while this view holds its merge over it.
    bool m_earlierSweepAside = false;
    // The copy as read (takeReadCopy), committed by commitReadCopy.
    std::unique_ptr<LastSyncView> m_readCopy;
    // Why the copy as read could not be kept; empty when nothing failed.
    std::wstring m_readCopyNotKept;
    // Nothing wrote over the copy as read: it goes once this copy's next commit names that copy.
    bool m_dropReadCopyOnCommit = false;
    bool m_tookStoppedMerge = false;
    bool m_foundStoppedMerge = false;
    std::vector<std::wstring> m_otherLinks;
};

// Brings an older ".lastsync" file to the version the sync needs, carrying its counts over. The
// copy's cards hold no encrypted part, so a locked source is copied as it is.
class LastSyncWalletUpgrader : public DBWallet::WalletUpgrader {
public:
    LastSyncWalletUpgrader(cpplib::PlatformFactory* platform, uint32_t targetVersion);

protected:
    uint32_t finishUpgrade() override;
    bool needsUnlockedSource() override { return false; }

private:
    uint32_t m_targetVersion;
};

} // namespace Sync
