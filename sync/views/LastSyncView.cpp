#include "sync/views/LastSyncView.h"

#include "base/FittedFileName.h"
#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/BufferedCard.h"
#include "sync/contents/SettingsFields.h"
#include "sync/log/Log.h"
#include "sync/log/SyncClock.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/views/WalletFileCommit.h"
#include "walletdb/DatabaseFactory.h"
#include "walletdb/Wallet.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace Sync {

namespace {

constexpr uint32_t kNoSection = 61;
constexpr uint32_t kLastSyncNoSuchCard = 46;
constexpr uint32_t kLastSyncNewerFile = 41;
constexpr uint32_t kConversion = 53;
// Files older than this cannot carry a counts section over.
constexpr uint16_t kFirstUpgradableVersion = 7;
// The counts, the evidence after them, the cards' digests after it, the copy's carried marks, then
// a changed write's digests, its cards' headers' and files', and last the same of its cards as read.
constexpr size_t kMaxSectionSize = LastSyncView::kCountsSize + DescentEvidence::kMaxBytes + StoredDigests::kMaxBytes +
                                   CarriedMarks::kMaxBytes + 6 * WriteDigests::kMaxBytes;

void toBytes(const uint32_t counts[2], uint8_t bytes[LastSyncView::kCountsSize])
{
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<uint8_t>(counts[i] >> (8 * b));
}

void fromBytes(const uint8_t bytes[LastSyncView::kCountsSize], uint32_t counts[2])
{
    for (int i = 0; i < 2; ++i) {
        counts[i] = 0;
        for (int b = 0; b < 4; ++b)
            counts[i] |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    }
}

} // namespace

RecordNotSaved::RecordNotSaved(const std::wstring& path, const std::wstring& cause, bool earlierBase)
    : SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, path.c_str(), cause.c_str()), m_path(path), m_cause(cause),
      m_earlierBase(earlierBase)
{}

LastSyncView::LastSyncView(TandrelSyncContext& context, const wchar_t* path, bool keepsSections)
    : RollbackCopyView(context, path), m_keepsSections(keepsSections)
{}

void LastSyncView::open(uint32_t mode)
{
    m_rewriting = mode == kOpenDestination;
    // A copy as read that a stopped run left goes with that run, unless takeStoppedMerge kept it;
    // so does an earlier sweep's copy it kept aside.
    if (mode != kOpenSource && !m_target.empty() && !copyIsThisRuns()) {
        cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
        files->deleteFile((readCopyPathOf(m_target) + L".pending").c_str());
        files->deleteFile(earlierSweepPathOf(m_target).c_str());
        files->deleteFile((earlierSweepPathOf(m_target) + L".pending").c_str());
    }
    try {
        RollbackCopyView::open(mode);
        return;
    } catch (const SyncException& exception) {
        if (exception.isKey(IDS_SYNCEXCEPTION_DAMAGEDWALLET) || exception.isKey(IDS_SYNCEXCEPTION_INVALIDWALLETFILE))
            // A damaged copy is no base to merge against; without one nothing counts as deleted.
            startAnew(exception, 0, true);
        else if (exception.isKey(IDS_SYNCEXCEPTION_OLD_WALLET))
            upgrade();
        else
            throw;
    }
    RollbackCopyView::open(mode);
}

void LastSyncView::upgrade()
{
    uint32_t code = 0;
    {
        const uint32_t target =
            targetVersion() ? static_cast<uint32_t>(targetVersion()) : DBWallet::getCurrentDatabaseVersion();
        LastSyncWalletUpgrader upgrader(m_platform, target);
        code = upgrader.open(m_path.c_str(), nullptr);
        if (code == 0)
            code = upgrader.upgrade(nullptr);
    }
    // An outdated copy never stops a sync: it is started anew.
    if (code)
        startAnew(DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTCONVERTWALLET), code, false);
}

void LastSyncView::startAnew(const SyncException& cause, uint32_t code, bool asWarning)
{
    if (!m_platform->getFileSystem()->deleteFile(m_path.c_str()))
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTCONVERTWALLET);
    if (m_log && asWarning)
        m_log->logExceptionAsWarning(cause);
    else if (m_log)
        m_log->logException(cause);
}

bool LastSyncView::close(bool commit)
{
    if (!commit) {
        // A merge kept as a base before a pair that then failed stays for the next run to judge,
        // and the copy it read with it.
        if (holdsCommit() && m_readCopy && m_readCopy->willReplace())
            m_readCopy->leaveCopyForNextRun();
        m_newRemote.reset();
        m_readCopy.reset();
        m_readCopyNotKept.clear();
    }
    const bool changed = RollbackCopyView::close(commit);
    if (std::exchange(m_dropReadCopyOnCommit, false) && commit) {
        m_readCopy.reset();
        m_readCopyNotKept.clear();
    }
    if (m_earlierSweepAside && !holdsCommit()) {
        // The merge held over an earlier sweep's copy is this pair's now, or dropped with it.
        if (commit)
            m_platform->getFileSystem()->deleteFile(earlierSweepPathOf(m_target).c_str());
        else
            putBackCommittedCopy(earlierSweepPathOf(m_target));
        m_earlierSweepAside = false;
    }
    for (int i = 0; i < 2; ++i) {
        if (commit)
            m_savedCounts[i] = m_newCounts[i];
        else
            m_newCounts[i] = m_savedCounts[i];
    }
    if (commit) {
        m_savedEvidence = m_newEvidence;
        m_savedDigests = m_newDigests;
        m_savedCarried = m_newCarried;
        m_savedChangedWrite = m_newChangedWrite;
        m_savedChangedRead = m_newChangedRead;
    } else {
        m_newEvidence = m_savedEvidence;
        m_newCarried = m_savedCarried;
        m_newChangedWrite = m_savedChangedWrite;
        m_newChangedRead = m_savedChangedRead;
    }
    m_newDigests.reset();
    return changed;
}

void LastSyncView::addCard(const BufferedCard& card)
{
    const int64_t id = card.getCardId();
    m_cardIndex[id] = card.makeCardInfo();
    auto copy = std::make_unique<BufferedCard>(card, keepsFileSections(), isLastSyncCopy());
    // The base keeps only the plain part; the delimiter says the rest is encrypted.
    if (const uint32_t code = copy->StripEncryptedPart())
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"StripEncryptedPart");
    if (const uint32_t code = copy->PutShortField(DBWallet::DDCardRec::DELIMITER, DBWallet::DDRecord::DELIMITER_OPAQUE))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"PutShortField");
    m_cardBuffer[id] = std::move(copy);
}

bool LastSyncView::saveSyncState()
{
    if (m_newEvidence) {
        m_newEvidence->counts[0] = m_newCounts[0];
        m_newEvidence->counts[1] = m_newCounts[1];
    }
    if (!m_newEvidence)
        m_newDigests.reset();
    const bool sameEvidence = m_newEvidence.has_value() == m_savedEvidence.has_value() &&
                              (!m_newEvidence || m_newEvidence->toBytes() == m_savedEvidence->toBytes()) &&
                              m_newDigests == m_savedDigests && m_newCarried == m_savedCarried &&
                              m_newChangedWrite == m_savedChangedWrite && m_newChangedRead == m_savedChangedRead;
    if (m_newCounts[0] == m_savedCounts[0] && m_newCounts[1] == m_savedCounts[1] && sameEvidence)
        return false;
    std::vector<uint8_t> bytes(kCountsSize);
    toBytes(m_newCounts, bytes.data());
    if (m_newEvidence) {
        const std::vector<uint8_t> evidence = m_newEvidence->toBytes();
        bytes.insert(bytes.end(), evidence.begin(), evidence.end());
        if (m_newDigests) {
            const std::vector<uint8_t> digests = m_newDigests->toBytes(m_newEvidence->copyMark);
            bytes.insert(bytes.end(), digests.begin(), digests.end());
        }
        // Last: older versions read the digests where they look, and rewrite the section without it.
        const std::vector<uint8_t> carried = m_newCarried.toBytes(m_newEvidence->copyMark);
        bytes.insert(bytes.end(), carried.begin(), carried.end());
        // After them, where older versions pass over it.
        if (m_newChangedWrite)
            if (const auto write = m_newChangedWrite->toBytes(WriteDigests::Kept::WithBase, m_newEvidence->copyMark)) {
                bytes.insert(bytes.end(), write->begin(), write->end());
                // Its cards' headers, then their files, last of all.
                for (const WriteDigests::Extra extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files}) {
                    const auto part =
                        m_newChangedWrite->extraToBytes(extra, WriteDigests::Kept::WithBase, m_newEvidence->copyMark);
                    if (!part)
                        break;
                    bytes.insert(bytes.end(), part->begin(), part->end());
                }
                if (m_newChangedRead && m_newChangedWrite->headers() && m_newChangedWrite->files())
                    appendChangedRead(bytes, *m_newChangedRead, m_newEvidence->copyMark);
            }
    }
    // Counts that cannot be kept would make the next sync misjudge which side is older.
    if (const uint32_t code = wallet().writeSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())))
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
    return true;
}

const std::optional<StoredDigests>& LastSyncView::recordedDigests()
{
    loadCounts();
    return m_savedDigests;
}

const std::optional<WriteDigests>& LastSyncView::recordedChangedWrite()
{
    loadCounts();
    return m_savedChangedWrite;
}

const std::optional<WriteDigests>& LastSyncView::recordedChangedRead()
{
    loadCounts();
    return m_savedChangedRead;
}

const CarriedMarks& LastSyncView::recordedCarried()
{
    loadCounts();
    return m_savedCarried;
}

std::optional<DescentEvidence> LastSyncView::descentEvidence()
{
    loadCounts();
    return m_savedEvidence;
}

CopyWrite LastSyncView::nextWrite(const CopyMarks& copy, const WriterCounts& known)
{
    loadCounts();
    if (m_writer == 0)
        m_writer = WriterCounts::newWriter();
    CopyWrite write;
    write.mark = CopyMarks::newMark();
    write.writer = m_writer;
    write.count = std::max({copy.counts().countOf(m_writer), known.countOf(m_writer), m_ownCount}) + 1;
    write.known = known;
    return write;
}

CopyWrite LastSyncView::localWrite(const CopyMarks& local, uint64_t mark)
{
    loadCounts();
    if (m_writer == 0)
        m_writer = WriterCounts::newWriter();
    CopyWrite write;
    write.mark = mark;
    write.writer = m_writer;
    write.count = local.counts().countOf(m_writer) + 1;
    write.pastState = local.pastStateToKeep();
    return write;
}

void LastSyncView::noteLocal(const CopyMarks& local)
{
    if (!m_newEvidence)
        return;
    // A local wallet without marks (the source of a one-way copy is not written) shows nothing.
    m_newEvidence->knowsLocal = local.newest() != 0;
    m_newEvidence->localMark = local.newest();
    m_newEvidence->localCounts = local.counts();
}

void LastSyncView::takeFreshWriter()
{
    loadCounts();
    m_writerLeft = m_writer;
    m_writer = WriterCounts::newWriter();
    m_ownCount = 0;
    m_writerGiven = true;
}

void LastSyncView::noteCopy(const CopyMarks& copy, bool wroteIt)
{
    loadCounts();
    m_newCarried = copy.carried();
    const std::optional<DescentEvidence>& before = m_openedEvidence;
    // The same copy as before keeps what was known of it: who wrote it and when.
    if (before && before->copyMark == copy.newest() && before->copyCounts == copy.counts() &&
        (m_writer == 0 || before->writer == m_writer)) {
        m_newEvidence = before;
        return;
    }
    DescentEvidence evidence;
    if (m_writer == 0)
        m_writer = WriterCounts::newWriter();
    evidence.writer = m_writer;
    evidence.wroteCopy = wroteIt;
    evidence.time = static_cast<int64_t>(syncNow());
    evidence.copyMark = copy.newest();
    evidence.copyCounts = copy.counts();
    m_newEvidence = evidence;
}

void LastSyncView::commitMerge(const CopyMarks& local, const CopyMarks& remote, uint32_t localCount,
                               uint32_t remoteCount, bool wroteCopy)
{
    // A copy a view before this one committed in this run (a wallet swept again) is kept aside first:
    // a failure of this pair puts it back, a stop leaves both for the next run to judge. Where it
    // cannot be, the merge waits for this pair's commits.
    if (willReplace()) {
        if (!keepCommittedCopyAt(earlierSweepPathOf(m_target)))
            return;
        m_earlierSweepAside = true;
    }
    noteCopy(remote, wroteCopy);
    noteLocal(local);
    setCommitCounts(localCount, remoteCount);
    holdNextCommit();
    close(true);
    open(kOpenOrCreate);
}

void LastSyncView::dropBase(bool keepOld)
{
    close(false);
    m_keepBase = keepOld;
    open(kOpenDestination);
}

void LastSyncView::adoptBase(const std::wstring& earlier, bool keepOld)
{
    workOn(earlier);
    m_keepBase = keepOld;
    m_loaded = false;
    open(kOpenOrCreate);
}

void LastSyncView::adoptOtherLinkBase(const std::wstring& base, bool keepOld)
{
    loadCounts();
    if (m_writer == 0)
        m_writer = WriterCounts::newWriter();
    const uint64_t writer = m_writer, ownCount = m_ownCount;
    // That base's evidence names the other link's writer: this link writes under its own.
    m_writerGiven = true;
    adoptBase(base, keepOld);
    loadCounts();
    m_writer = writer;
    m_ownCount = ownCount;
}

void LastSyncView::takeBaseFrom(WalletView& remote, bool keepOld)
{
    dropBase(keepOld);
    copyContentOf(remote);
}

namespace {

// Whether a side's card whose record (and header, `headerProven`) is the write's is that write's card.
RebuiltCards provenWrites(int64_t id, const BufferedCard& card, WalletView& other, bool headerProven)
{
    // Neither digest covers where the card's picture and attachment lie, which may change alone and
    // keep the record: where the other side's files differ, this side's are not proven the write's,
    // and both versions are kept. Held by this side alone, a picture or attachment set since would be
    // lost to the other side's deletion: not proven, it is left out. A write made before the headers'
    // digests were kept proves no name or category either: alike on both sides they are the write's,
    // or a change both made; otherwise both versions are kept, and a card the other side deleted is
    // left out, as it may have been moved or renamed here.
    if (!other.cardIndex().count(id))
        return headerProven && !card.hasFileIds() ? RebuiltCards::Every : RebuiltCards::HeldByOneUnproven;
    BufferedCard otherCard;
    other.getCard(id, otherCard);
    return BufferedCard::filesEqual(card, otherCard) &&
                   (headerProven ||
                    (card.getName() == otherCard.getName() && card.getCategoryId() == otherCard.getCategoryId()))
               ? RebuiltCards::Every
               : RebuiltCards::HeldByBothLeftOut;
}

// Neither side holds the card whole as the write left it, but one still holds its record and the
// other its header: a sync carries a card with files into the other wallet as a record of its own,
// and one side moved or renamed the card since. The write's card is the one side's with the other's
// name and category, where their files are alike (which no digest covers).
bool joinedAsWritten(int64_t id, uint32_t digest, uint32_t header, WalletView& local, WalletView& remote,
                     BufferedCard& joined)
{
    for (WalletView* side : {&local, &remote}) {
        WalletView& other = side == &local ? remote : local;
        const DBWallet::DDCardRec* record = side->unchangedStoredRecord(id);
        if (!record || StoredDigests::of(*record) != digest)
            continue;
        const DBWallet::DDCardRec* otherRecord = other.unchangedStoredRecord(id);
        if (!otherRecord || StoredDigests::headerOf(*otherRecord) != header)
            return false;
        BufferedCard otherCard;
        side->getCard(id, joined);
        other.getCard(id, otherCard);
        if (!BufferedCard::filesEqual(joined, otherCard))
            return false;
        joined.setCategoryId(otherCard.getCategoryId());
        if (const uint16_t* name = otherCard.findField(BufferedCard::NAME))
            joined.setFieldFrom(name);
        else
            joined.deleteField(BufferedCard::NAME);
        return true;
    }
    return false;
}

// The card's digest in that list of the write; null where the write kept none.
const uint32_t* listedFor(const std::optional<std::map<int64_t, uint32_t>>& list, int64_t id)
{
    if (!list)
        return nullptr;
    const auto found = list->find(id);
    return found == list->end() ? nullptr : &found->second;
}

// Whether the side's record, as read, is the one the write left (and its header, where the write kept
// that).
bool recordIsWrites(const DBWallet::DDCardRec* record, uint32_t digest, const uint32_t* header)
{
    return record && StoredDigests::of(*record) == digest && (!header || StoredDigests::headerOf(*record) == *header);
}

// The card as the write left it, files too, where a side still holds it so; where the write kept its
// files' digests, that side's card is the write's whatever the other side holds.
// `localList`: the local wallet's own list of the same state, where the local side's records are
// judged by it (a card with files is a record of its own in each file).
bool heldWhole(int64_t id, uint32_t digest, const uint32_t* header, uint32_t files, WalletView& local,
               WalletView& remote, const AttachedFileManager& manager, BufferedCard& card,
               const WriteDigests* localList = nullptr)
{
    for (WalletView* side : {&local, &remote}) {
        if (side == &local && localList) {
            const auto own = localList->digests().find(id);
            const uint32_t* ownHeader = listedFor(localList->headers(), id);
            const uint32_t* ownFiles = listedFor(localList->files(), id);
            if (own == localList->digests().end() || !ownHeader || !ownFiles || *ownHeader != (header ? *header : 0) ||
                *ownFiles != files || !recordIsWrites(side->unchangedStoredRecord(id), own->second, ownHeader))
                continue;
            side->getCard(id, card);
            if (card.storedFilesDigest(manager) == files)
                return true;
            continue;
        }
        if (recordIsWrites(side->unchangedStoredRecord(id), digest, header)) {
            side->getCard(id, card);
            if (card.storedFilesDigest(manager) == files)
                return true;
        }
    }
    return false;
}

// The side's card, files too, just as this link's merge read it from the write changed without a
// mark, which the local wallet took: a copy that holds it so descends from that change, so the card
// is the base. A local card as read proves nothing of the copy's line, which may never have held the
// change, unless the copy's line lists that very read.
// A local card may hold the write's own record (`written`) with the header and files as read: its merge
// took the change's move, rename or files, and the change's record, saved again, held no value the
// write's did not (the merge judges records by their values).
bool heldAsRead(int64_t id, const WriteDigests& read, WalletView& side, const AttachedFileManager& manager,
                BufferedCard& card, const uint32_t* written = nullptr)
{
    const auto digest = read.digests().find(id);
    const uint32_t* header = listedFor(read.headers(), id);
    const uint32_t* files = listedFor(read.files(), id);
    const DBWallet::DDCardRec* record = side.unchangedStoredRecord(id);
    if (digest == read.digests().end() || !header || !files ||
        !(recordIsWrites(record, digest->second, header) || (written && recordIsWrites(record, *written, header))))
        return false;
    side.getCard(id, card);
    return card.storedFilesDigest(manager) == *files;
}

// Whether the change read touched the card's name, category or files, which the write listed.
bool headerOrFilesChanged(const WriteDigests& write, const WriteDigests& read, int64_t id)
{
    const uint32_t *writtenHeader = listedFor(write.headers(), id), *readHeader = listedFor(read.headers(), id);
    const uint32_t *writtenFiles = listedFor(write.files(), id), *readFiles = listedFor(read.files(), id);
    return (writtenHeader && readHeader && *writtenHeader != *readHeader) ||
           (writtenFiles && readFiles && *writtenFiles != *readFiles);
}

// The copy alone holds the card, with the write's header and files but a record of its own: a sync
// carries a card with files into the other wallet as a record of its own, so the write's list, of
// the local wallet's records, cannot tell that record carried as the write left it from one changed
// there since.
bool carriedRecordUnproven(int64_t id, const uint32_t* header, const uint32_t* files, WalletView& local,
                           WalletView& remote, const AttachedFileManager* manager)
{
    if (!header || !files || !manager || local.cardIndex().count(id))
        return false;
    const DBWallet::DDCardRec* record = remote.unchangedStoredRecord(id);
    if (!record || StoredDigests::headerOf(*record) != *header)
        return false;
    BufferedCard card;
    remote.getCard(id, card);
    return card.hasFileIds() && card.storedFilesDigest(*manager) == *files;
}

// The local side's record of the card is the one the local wallet's own list of the same state holds,
// with the header the folder's list gives.
bool heldAsListed(int64_t id, const WriteDigests& localList, const uint32_t* header, WalletView& local)
{
    const auto own = localList.digests().find(id);
    const uint32_t* ownHeader = listedFor(localList.headers(), id);
    return own != localList.digests().end() && ownHeader && header && *ownHeader == *header &&
           recordIsWrites(local.unchangedStoredRecord(id), own->second, ownHeader);
}

// A card the write does not list that both sides hold was added since on one side and reached the
// other by no write this wallet holds (a wallet or home copied from the side that added it): where
// the two versions differ, nothing tells which is the newer.
bool addedApartOnBoth(WalletView& local, WalletView& remote, const WriteDigests& write)
{
    const CardIndex& remoteCards = remote.cardIndex();
    for (const auto& [id, info] : local.cardIndex()) {
        if (write.digests().count(id) || !remoteCards.count(id))
            continue;
        BufferedCard here, there;
        local.getCard(id, here);
        remote.getCard(id, there);
        if (!BufferedCard::cardsEqual(here, there) || !BufferedCard::filesEqual(here, there))
            return true;
    }
    return false;
}

} // namespace

RebuiltCards LastSyncView::rebuildBase(WalletView& local, WalletView& remote, const WriteDigests& write, bool keepOld,
                                       bool foldersList, const WriteDigests* localList)
{
    dropBase(keepOld);
    CategoryMap localCategories, remoteCategories, alike;
    local.getCategories(localCategories);
    remote.getCategories(remoteCategories);
    for (const auto& [id, entry] : localCategories)
        if (const auto other = remoteCategories.find(id);
            other != remoteCategories.end() && WalletFileCommit::categoriesEqual(entry, other->second))
            alike.emplace(id, entry);
    setCategories(alike);
    RebuiltCards leftOut = RebuiltCards::Every;
    for (const auto& [id, digest] : write.digests()) {
        const uint32_t* header = listedFor(write.headers(), id);
        const uint32_t* files = listedFor(write.files(), id);
        if (files && attachedFiles()) {
            BufferedCard whole;
            if (heldWhole(id, digest, header, *files, local, remote, *attachedFiles(), whole, localList)) {
                addCard(whole);
                continue;
            }
        }
        bool found = false;
        for (WalletView* side : {&local, &remote})
            if (recordIsWrites(side->unchangedStoredRecord(id), digest, header) ||
                (side == &local && localList && heldAsListed(id, *localList, header, local))) {
                found = true;
                BufferedCard card;
                side->getCard(id, card);
                const RebuiltCards proven = provenWrites(id, card, side == &local ? remote : local, header != nullptr);
                // Its record and header the write's, not its files (which the write listed, and no
                // side holds as listed): its picture or attachment changed on this side, and the other
                // side deleted or changed the card. Left out, it is kept as that change over a
                // deletion, or in both versions, changed on both sides; no union.
                const bool filesChangedHere = files && header && attachedFiles();
                if (proven == RebuiltCards::Every)
                    addCard(card);
                else if (!filesChangedHere &&
                         (proven == RebuiltCards::HeldByOneUnproven || leftOut == RebuiltCards::Every))
                    leftOut = proven;
                break;
            }
        BufferedCard joined;
        if (!found && header && joinedAsWritten(id, digest, *header, local, remote, joined))
            addCard(joined);
        // Of the folder's own records, the copy's record not the listed one was saved there since by
        // a write of the copy's line, which saves a card there only as changed: that change, left out.
        else if (!found && !foldersList && carriedRecordUnproven(id, header, files, local, remote, attachedFiles()))
            leftOut = RebuiltCards::HeldByOneUnproven;
    }
    if (leftOut == RebuiltCards::Every && addedApartOnBoth(local, remote, write))
        leftOut = RebuiltCards::HeldByBothLeftOut;
    return leftOut;
}

std::vector<std::pair<int64_t, StoredDigests::Pair>>
LastSyncView::takeCardsAsRead(WalletView& local, WalletView& remote, const WriteDigests& write,
                              const WriteDigests& read, bool lineHeldRead)
{
    std::vector<std::pair<int64_t, StoredDigests::Pair>> taken;
    if (!attachedFiles())
        return taken;
    for (const auto& [id, digest] : read.digests()) {
        // A local card still as the write left it, files too, never took the change: that write's card
        // stays. A picture or attachment taken leaves the record as it was.
        const auto written = write.digests().find(id);
        const uint32_t* writtenDigest = written != write.digests().end() ? &written->second : nullptr;
        BufferedCard card;
        if (writtenDigest &&
            recordIsWrites(local.unchangedStoredRecord(id), *writtenDigest, listedFor(write.headers(), id))) {
            const uint32_t* writtenFiles = listedFor(write.files(), id);
            local.getCard(id, card);
            if (!writtenFiles || card.storedFilesDigest(*attachedFiles()) == *writtenFiles)
                continue;
        }
        // A copy card may hold the write's own record with a name, category or files as read, where the
        // change touched those: its line's merge took them and kept the record (the values alike).
        if (heldAsRead(id, read, remote, *attachedFiles(), card,
                       headerOrFilesChanged(write, read, id) ? writtenDigest : nullptr)) {
            addCard(card);
            taken.emplace_back(id, StoredDigests::Pair{digest, StoredDigests::of(*remote.unchangedStoredRecord(id))});
        } else if (lineHeldRead && heldAsRead(id, read, local, *attachedFiles(), card, writtenDigest)) {
            addCard(card);
            taken.emplace_back(id, StoredDigests::Pair{StoredDigests::of(*local.unchangedStoredRecord(id)), digest});
        }
    }
    return taken;
}

void LastSyncView::takeReadCopy(WalletView& remote)
{
    m_readCopy.reset();
    if (m_target.empty())
        return;
    // A kept base that cannot be made fails nothing the pair does: finish says it was not saved.
    try {
        makeReadCopy(remote);
    } catch (const CancelledSyncException&) {
        throw;
    } catch (const SyncException& failure) {
        m_readCopy.reset();
        m_readCopyNotKept = failure.getMessage();
    }
}

void LastSyncView::makeReadCopy(WalletView& remote)
{
    loadCounts();
    if (m_writer == 0)
        m_writer = WriterCounts::newWriter();
    auto copy = std::make_unique<LastSyncView>(TandrelSyncContext::instance(), readCopyPathOf(m_target).c_str(),
                                               m_keepsSections);
    copy->setLog(m_log);
    copy->setAttachedFiles(attachedFiles());
    copy->setTargetVersion(targetVersion());
    copy->open(kOpenDestination);
    copy->copyContentOf(remote);
    // Evidence of this link, so that a merge against it writes on as the same writer.
    copy->m_writer = m_writer;
    copy->m_writerGiven = true;
    copy->noteCopy(remote.copyMarks(), false);
    m_readCopy = std::move(copy);
}

void LastSyncView::copyContentOf(WalletView& remote)
{
    CategoryMap categories;
    remote.getCategories(categories);
    setCategories(categories);
    for (const auto& [id, info] : remote.cardIndex()) {
        BufferedCard card;
        remote.getCard(id, card);
        addCard(card);
    }
    SettingsRecord settings{};
    remote.getSettings(settings);
    setSettings(settings);
    if (remote.usesKeyRing() && usesKeyRing())
        replaceKeyRing(remote.getKeyRing());
}

void LastSyncView::commitReadCopy(uint32_t local, uint32_t remote, const CopyMarks& localAfter)
{
    if (!m_readCopy)
        return;
    try {
        m_readCopy->noteLocal(localAfter);
        m_readCopy->setCommitCounts(local, remote);
        m_readCopy->close(true);
        // The pair's manager goes with the pair.
        m_readCopy->setAttachedFiles(nullptr);
    } catch (const CancelledSyncException&) {
        throw;
    } catch (const SyncException& failure) {
        m_readCopy.reset();
        m_readCopyNotKept = failure.getMessage();
    }
}

void LastSyncView::keepReadCopy(bool wroteOver)
{
    if (wroteOver)
        return;
    // Nothing wrote over the copy as read: once the last-sync copy names it, no kept base is
    // needed. Until then the merge committed beside it names the pair's write, which a location
    // with nothing to change never takes: a stop must leave the copy as read with it.
    m_dropReadCopyOnCommit = true;
}

void LastSyncView::takeStoppedMerge(const CopyMarks& local, WalletView& remote)
{
    if (m_target.empty() || copyIsThisRuns())
        return;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring merged = m_target + L".pending";
    const std::wstring aside = earlierSweepPathOf(m_target);
    // A later sweep of the stopped run held its merge over what an earlier sweep committed, kept
    // aside: the later merge when the wallets took it, else the earlier sweep's copy.
    m_tookStoppedMerge = takeStoppedCopy(local, remote);
    if (!m_tookStoppedMerge && files->fileExists(aside.c_str()) && files->moveFile(aside.c_str(), merged.c_str()))
        m_tookStoppedMerge = takeStoppedCopy(local, remote);
    files->deleteFile(aside.c_str());
}

bool LastSyncView::takeStoppedCopy(const CopyMarks& local, WalletView& remote)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring merged = m_target + L".pending";
    const std::wstring read = readCopyPathOf(m_target) + L".pending";
    const std::optional<DescentEvidence> stopped = evidenceIn(merged, m_keepsSections);
    if (!stopped)
        return false;
    const std::optional<DescentEvidence> base = evidenceIn(m_target, m_keepsSections);
    m_foundStoppedMerge = m_foundStoppedMerge || !base || base->toBytes() != stopped->toBytes();
    // A run stopped before it committed its merge left a copy of the base, which names what the
    // base does; a merge the local wallet never took is nothing both sides had.
    if (!stopped->knowsLocal || (base && base->toBytes() == stopped->toBytes()) || !stopped->localDescends(local))
        return false;
    const CopyMarks copy = remote.copyMarks();
    // Nor is a merge older than a state both sides hold (a sync data folder put back with it).
    const uint64_t linkWriter = base ? base->writer : stopped->writer;
    if (stopped->olderThanShared(local, copy, linkWriter))
        return false;
    std::vector<std::pair<std::wstring, bool>> earlier;
    std::wstring taken;
    if (stopped->isAncestorOf(copy, false)) {
        taken = merged;
        if (files->fileExists(read.c_str()))
            earlier.emplace_back(read, true);
    } else if (const std::optional<DescentEvidence> asRead = evidenceIn(read, m_keepsSections);
               asRead && asRead->isAncestorOf(copy, false) && !asRead->olderThanShared(local, copy, linkWriter)) {
        // The location's commit never came: what both hold in common is the copy the merge read.
        taken = read;
    } else if (!base && changedWriteHeld(merged, local, copy)) {
        // The stopped run was this link's first, and both wallets took its write of a copy changed
        // without a mark (the location's file replaced since by an upload of that write's line): as
        // its finish would have left it, the merge is the base in force, its record of that write
        // the state both hold.
        taken = merged;
    } else {
        keepChangedWriteOf(merged, local, copy);
        return false;
    }
    if (base)
        earlier.emplace_back(m_target, false);
    // The base in force is what the stopped run's finish would have made it, even when an earlier
    // one cannot be kept.
    keepEarlierBases(earlier);
    files->moveFile(taken.c_str(), m_target.c_str());
    return true;
}

bool LastSyncView::changedWriteHeld(const std::wstring& merged, const CopyMarks& local, const CopyMarks& copy) const
{
    const std::optional<WriteDigests> changed = changedWriteIn(merged, m_keepsSections);
    return changed && copy.contains(changed->mark()) && local.contains(changed->mark());
}

void LastSyncView::keepChangedWriteOf(const std::wstring& merged, const CopyMarks& local, const CopyMarks& copy)
{
    // The copy the stopped merge read was changed by a writer that adds no mark, so no copy as read
    // was kept, and the location never took the merge. The write both hold is then that one, as
    // its record of its cards tells: the merge stays as an earlier base for that record (the copy
    // holds none of its marks, so it is never merged against).
    if (changedWriteHeld(merged, local, copy))
        keepEarlierBases({{merged, true}});
}

std::optional<int64_t> LastSyncView::stoppedWriteNotHeldBy(const CopyMarks& local, const CopyMarks& copy) const
{
    if (m_target.empty() || copyIsThisRuns())
        return std::nullopt;
    const std::optional<DescentEvidence> stopped = evidenceIn(m_target + L".pending", m_keepsSections);
    const std::optional<DescentEvidence> base = evidenceIn(m_target, m_keepsSections);
    // Only a write under this link's own writer, whose mark the copy holds.
    if (!stopped || !stopped->knowsLocal || stopped->copyMark == 0 || !copy.contains(stopped->copyMark) ||
        (base && (base->writer != stopped->writer || base->toBytes() == stopped->toBytes())) ||
        stopped->localDescends(local))
        return std::nullopt;
    return stopped->time;
}

void LastSyncView::leaveForNextRun()
{
    // The local wallet may hold the merge while the location still holds the copy it read: the
    // merge and that copy are what shows the next run which state both had.
    if (m_readCopy && m_readCopy->willReplace())
        m_readCopy->leaveCopyForNextRun();
    if (willReplace() || holdsCommit())
        leaveCopyForNextRun();
}

template <typename Kept, typename Read>
std::optional<Kept> LastSyncView::keptIn(const std::wstring& path, bool keepsSections, const Read& read)
{
    if (path.empty() || !TandrelSyncContext::instance().getPlatform()->getFileSystem()->fileExists(path.c_str()))
        return std::nullopt;
    try {
        LastSyncView copy(TandrelSyncContext::instance(), path.c_str(), keepsSections);
        copy.open(kOpenSource);
        std::optional<Kept> kept = read(copy);
        copy.close(false);
        return kept;
    } catch (...) {
        // Missing, damaged or of another version: nothing kept.
        return std::nullopt;
    }
}

std::optional<DescentEvidence> LastSyncView::evidenceIn(const std::wstring& path, bool keepsSections)
{
    return keptIn<DescentEvidence>(path, keepsSections, [](LastSyncView& copy) { return copy.descentEvidence(); });
}

std::optional<StoredDigests> LastSyncView::digestsIn(const std::wstring& path, bool keepsSections)
{
    return keptIn<StoredDigests>(path, keepsSections, [](LastSyncView& copy) { return copy.recordedDigests(); });
}

std::optional<WriteDigests> LastSyncView::changedWriteIn(const std::wstring& path, bool keepsSections)
{
    return keptIn<WriteDigests>(path, keepsSections, [](LastSyncView& copy) { return copy.recordedChangedWrite(); });
}

std::optional<WriteDigests> LastSyncView::changedReadIn(const std::wstring& path, bool keepsSections)
{
    return keptIn<WriteDigests>(path, keepsSections, [](LastSyncView& copy) { return copy.recordedChangedRead(); });
}

CarriedMarks LastSyncView::carriedIn(const std::wstring& path, bool keepsSections)
{
    return keptIn<CarriedMarks>(path, keepsSections, [](LastSyncView& copy) { return copy.recordedCarried(); })
        .value_or(CarriedMarks());
}

void LastSyncView::visitCardsIn(const std::wstring& path, bool keepsSections, const std::vector<int64_t>& ids,
                                const std::function<void(const BufferedCard&, const AttachedFileManager&)>& visit)
{
    keptIn<bool>(path, keepsSections, [&](LastSyncView& copy) {
        AttachedFileManager own;
        struct HandedBack {
            LastSyncView& view;
            ~HandedBack() { view.setAttachedFiles(nullptr); }
        } handedBack{copy};
        copy.setAttachedFiles(&own);
        for (const int64_t id : ids) {
            BufferedCard card;
            copy.getCardIfPresent(id, card);
            if (card.findField(BufferedCard::CARD_ID))
                visit(card, own);
        }
        return std::optional<bool>(true);
    });
}

// The base this run merged against goes aside as the earlier base before the new one replaces it,
// while the copy it names is one that another replica may still build on; the copy this run read
// and wrote over goes before it, as the newest: another computer's next upload builds on that one.
std::vector<std::pair<std::wstring, bool>> LastSyncView::basesToKeep()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    std::vector<std::pair<std::wstring, bool>> bases;
    if (!willReplace() || !files->fileExists(m_path.c_str()))
        return bases;
    if (m_readCopy && m_readCopy->willReplace() && files->fileExists(m_readCopy->m_path.c_str()))
        bases.emplace_back(m_readCopy->m_path, true);
    const std::optional<DescentEvidence>& before = m_openedEvidence;
    // A view of the same copy that finished first (a wallet swept again) put the whole in place and
    // kept the base the run started from: the file is the new copy now.
    if (m_keepBase && before && m_savedEvidence &&
        !(before->copyMark == m_savedEvidence->copyMark && before->copyCounts == m_savedEvidence->copyCounts) &&
        files->fileExists(m_target.c_str()))
        bases.emplace_back(m_target, false);
    return bases;
}

// A stop before the rename leaves the old base in force and the kept ones whole.
std::wstring LastSyncView::keepEarlierBases(const std::vector<std::pair<std::wstring, bool>>& bases)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const int added = static_cast<int>(bases.size());
    bool kept = true;
    for (int n = kEarlierBases - added; n >= 1 && added && kept; --n) {
        const std::wstring older = earlierBasePath(n);
        kept = !files->fileExists(older.c_str()) || files->moveFile(older.c_str(), earlierBasePath(n + added).c_str());
    }
    for (int i = 0; i < added && kept; ++i) {
        const auto& [path, own] = bases[static_cast<size_t>(i)];
        const std::wstring earlier = earlierBasePath(i + 1);
        const std::wstring pending = earlier + L".pending";
        kept = own ? files->moveFile(path.c_str(), earlier.c_str())
                   : files->copyFile(path.c_str(), pending.c_str(), true) &&
                         files->moveFile(pending.c_str(), earlier.c_str());
    }
    if (kept)
        return {};
    const std::wstring cause = platformErrorText(files->getLastError());
    // An older earlier base left in a newer one's place would be merged against before it.
    for (int i = 1; i <= added; ++i) {
        files->deleteFile((earlierBasePath(i) + L".pending").c_str());
        files->deleteFile(earlierBasePath(i).c_str());
    }
    return cause;
}

std::wstring LastSyncView::earlierBasePathOf(const std::wstring& lastSyncPath, int n)
{
    if (lastSyncPath.empty())
        return lastSyncPath;
    const std::wstring name = getFileNamePart(lastSyncPath.c_str());
    const std::wstring suffix = n == 1 ? std::wstring(L".previous") : L".previous." + std::to_wstring(n);
    return lastSyncPath.substr(0, lastSyncPath.size() - name.size()) + fittedFileNameBase(name, suffix + L".pending") +
           suffix;
}

namespace {

// A file kept beside the copy under the copy's name and the suffix, fitted so that its pending
// name fits too.
std::wstring besideCopyPath(const std::wstring& lastSyncPath, const std::wstring& suffix)
{
    if (lastSyncPath.empty())
        return lastSyncPath;
    const std::wstring name = getFileNamePart(lastSyncPath.c_str());
    return lastSyncPath.substr(0, lastSyncPath.size() - name.size()) + fittedFileNameBase(name, suffix + L".pending") +
           suffix;
}

} // namespace

std::wstring LastSyncView::readCopyPathOf(const std::wstring& lastSyncPath)
{
    return besideCopyPath(lastSyncPath, L".read");
}

std::wstring LastSyncView::earlierSweepPathOf(const std::wstring& lastSyncPath)
{
    return besideCopyPath(lastSyncPath, L".swept");
}

std::vector<std::wstring> LastSyncView::filesOf(const std::wstring& lastSyncPath)
{
    const std::wstring read = readCopyPathOf(lastSyncPath);
    const std::wstring swept = earlierSweepPathOf(lastSyncPath);
    std::vector<std::wstring> files{
        lastSyncPath, lastSyncPath + L".pending", lastSyncPath + L".identity", read, read + L".pending",
        swept,        swept + L".pending"};
    for (int n = 1; n <= kEarlierBases; ++n) {
        const std::wstring earlier = earlierBasePathOf(lastSyncPath, n);
        files.push_back(earlier);
        files.push_back(earlier + L".pending");
    }
    return files;
}

std::vector<std::wstring> LastSyncView::otherLinkBases() const
{
    std::vector<std::wstring> bases;
    for (const std::wstring& other : m_otherLinks)
        for (const std::wstring& file : filesOf(other))
            if (file != other + L".identity")
                bases.push_back(file);
    return bases;
}

void LastSyncView::finish()
{
    std::wstring earlierNotKept = keepEarlierBases(basesToKeep());
    std::wstring notKept = earlierBasePath();
    if (earlierNotKept.empty() && !m_readCopyNotKept.empty() && willReplace()) {
        earlierNotKept = m_readCopyNotKept;
        notKept = readCopyPathOf(m_target);
    }
    m_readCopyNotKept.clear();
    RollbackCopyView::finish();
    if (m_newRemote && !m_target.empty()) {
        const std::string text = m_newRemote->toText();
        ReplacementFile file(identityPath().c_str());
        const bool written = file.write(text.data(), text.size()) && file.replaceTarget();
        m_newRemote.reset();
        if (!written)
            throw RecordNotSaved(identityPath(), platformErrorText(file.lastError()));
    }
    if (!earlierNotKept.empty())
        throw RecordNotSaved(notKept, earlierNotKept, true);
}

std::optional<RemoteIdentity> LastSyncView::recordedRemote()
{
    if (m_target.empty())
        return std::nullopt;
    std::string path;
    if (!wideToPath(identityPath().c_str(), path))
        return std::nullopt;
    // The stream library throws on a read error (a folder in the record's place): no record.
    try {
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return RemoteIdentity::fromText(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void LastSyncView::getCard(int64_t id, BufferedCard& card)
{
    if (m_rewriting && !hasBufferedCard(id)) {
        card.assignFrom(BufferedCard());
        return;
    }
    RollbackCopyView::getCard(id, card);
}

void LastSyncView::getCardIfPresent(int64_t id, BufferedCard& card)
{
    if (m_rewriting) {
        getCard(id, card);
        return;
    }
    DBWallet::DDCardRec record;
    const uint32_t code = readStoredCard(id, record);
    if (code && code != kLastSyncNoSuchCard)
        throw DBWalletSyncException(static_cast<int32_t>(code), IDS_SYNCEXCEPTION_CANTGETCARDRECORD,
                                    unsigned(uint64_t(id) >> 32), unsigned(uint64_t(id) & 0xFFFFFFFFu));
    if (code) {
        card.assignFrom(BufferedCard());
        return;
    }
    card.assignFrom(BufferedCard(&wallet(), record, filesToCarry(), isLastSyncCopy()));
}

size_t LastSyncView::readChangedWriteExtras(const std::vector<uint8_t>& bytes, size_t at)
{
    for (const WriteDigests::Extra extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files}) {
        m_savedChangedWrite = m_savedChangedWrite->withExtraFrom(
            extra, bytes.data() + at, bytes.size() - at, WriteDigests::Kept::WithBase, m_savedEvidence->copyMark);
        const auto part =
            m_savedChangedWrite->extraToBytes(extra, WriteDigests::Kept::WithBase, m_savedEvidence->copyMark);
        if (!part)
            return at;
        at += part->size();
    }
    return at;
}

void LastSyncView::appendChangedRead(std::vector<uint8_t>& bytes, const WriteDigests& read, uint64_t tie)
{
    // Only whole: the records', headers' and files' lists, so that a reader takes all or none.
    const auto records = read.toBytes(WriteDigests::Kept::ReadWithBase, tie);
    const auto headers = read.extraToBytes(WriteDigests::Extra::Headers, WriteDigests::Kept::ReadWithBase, tie);
    const auto files = read.extraToBytes(WriteDigests::Extra::Files, WriteDigests::Kept::ReadWithBase, tie);
    if (!records || !headers || !files)
        return;
    for (const auto* part : {&*records, &*headers, &*files})
        bytes.insert(bytes.end(), part->begin(), part->end());
}

std::optional<WriteDigests> LastSyncView::changedReadAt(const std::vector<uint8_t>& bytes, size_t at, uint64_t mark,
                                                        uint64_t tie)
{
    std::optional<WriteDigests> read =
        WriteDigests::fromBytes(bytes.data() + at, bytes.size() - at, WriteDigests::Kept::ReadWithBase, tie);
    if (!read || read->mark() != mark)
        return std::nullopt;
    at += read->toBytes(WriteDigests::Kept::ReadWithBase, tie)->size();
    for (const WriteDigests::Extra extra : {WriteDigests::Extra::Headers, WriteDigests::Extra::Files}) {
        read = read->withExtraFrom(extra, bytes.data() + at, bytes.size() - at, WriteDigests::Kept::ReadWithBase, tie);
        const auto part = read->extraToBytes(extra, WriteDigests::Kept::ReadWithBase, tie);
        if (!part)
            return std::nullopt;
        at += part->size();
    }
    return read;
}

std::optional<WriteDigests> LastSyncView::cardsAsRead(WalletView& view, uint64_t mark)
{
    const CardIndex& index = view.cardIndex();
    const AttachedFileManager* manager = view.attachedFiles();
    if (!manager || index.size() > WriteDigests::kMaxCards)
        return std::nullopt;
    std::map<int64_t, uint32_t> records, headers, files;
    for (const auto& [id, info] : index) {
        const DBWallet::DDCardRec* record = view.unchangedStoredRecord(id);
        if (!record)
            return std::nullopt;
        records.emplace(id, StoredDigests::of(*record));
        headers.emplace(id, StoredDigests::headerOf(*record));
        BufferedCard card;
        view.getCard(id, card);
        files.emplace(id, card.storedFilesDigest(*manager));
    }
    return WriteDigests(mark, std::move(records), std::move(headers), std::move(files));
}

void LastSyncView::loadCounts()
{
    if (m_loaded)
        return;
    std::vector<uint8_t> bytes(kMaxSectionSize);
    // A copy without the section (61), or one that cannot be read now, is read again next time.
    if (wallet().readSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
        return;
    fromBytes(bytes.data(), m_newCounts);
    m_savedCounts[0] = m_newCounts[0];
    m_savedCounts[1] = m_newCounts[1];
    size_t evidenceSize = 0;
    m_savedEvidence = DescentEvidence::fromBytes(bytes.data() + kCountsSize, bytes.size() - kCountsSize, evidenceSize);
    // Counts rewritten without it (by a version that keeps none) leave it behind: it is no evidence.
    if (m_savedEvidence &&
        (m_savedEvidence->counts[0] != m_newCounts[0] || m_savedEvidence->counts[1] != m_newCounts[1]))
        m_savedEvidence.reset();
    m_newEvidence = m_savedEvidence;
    m_savedCarried = {};
    m_savedChangedWrite.reset();
    if (m_savedEvidence) {
        size_t at = kCountsSize + evidenceSize;
        m_savedDigests = StoredDigests::fromBytes(bytes.data() + at, bytes.size() - at, m_savedEvidence->copyMark);
        if (m_savedDigests)
            at += m_savedDigests->toBytes(m_savedEvidence->copyMark).size();
        m_savedCarried = CarriedMarks::fromBytes(bytes.data() + at, bytes.size() - at, m_savedEvidence->copyMark);
        at += m_savedCarried.toBytes(m_savedEvidence->copyMark).size();
        m_savedChangedWrite = WriteDigests::fromBytes(bytes.data() + at, bytes.size() - at,
                                                      WriteDigests::Kept::WithBase, m_savedEvidence->copyMark);
        m_savedChangedRead.reset();
        if (m_savedChangedWrite) {
            at = readChangedWriteExtras(
                bytes,
                at + m_savedChangedWrite->toBytes(WriteDigests::Kept::WithBase, m_savedEvidence->copyMark)->size());
            if (m_savedChangedWrite->headers() && m_savedChangedWrite->files())
                m_savedChangedRead = changedReadAt(bytes, at, m_savedChangedWrite->mark(), m_savedEvidence->copyMark);
        }
    }
    m_newCarried = m_savedCarried;
    m_newChangedWrite = m_savedChangedWrite;
    m_newChangedRead = m_savedChangedRead;
    if (!m_openedEvidence)
        m_openedEvidence = m_savedEvidence;
    if (m_savedEvidence && !m_writerGiven) {
        m_writer = m_savedEvidence->writer;
        m_ownCount = std::max(m_ownCount, m_savedEvidence->copyCounts.countOf(m_writer));
    }
    m_loaded = true;
}

void LastSyncView::getCommitCounts(uint32_t& local, uint32_t& remote)
{
    loadCounts();
    local = m_newCounts[0];
    remote = m_newCounts[1];
}

void LastSyncView::setCommitCounts(uint32_t local, uint32_t remote)
{
    m_newCounts[0] = local;
    m_newCounts[1] = remote;
    saveSyncState();
}

LastSyncWalletUpgrader::LastSyncWalletUpgrader(cpplib::PlatformFactory* platform, uint32_t targetVersion)
    : WalletUpgrader(platform, targetVersion), m_targetVersion(targetVersion)
{}

// The counts section travels to the new file.
uint32_t LastSyncWalletUpgrader::finishUpgrade()
{
    SettingsRecord settings{};
    if (const uint32_t code = source().getSettings(settings.data(), static_cast<uint32_t>(settings.size())))
        return code;
    const uint16_t version = SettingsFields::get16(settings, SettingsFields::kVersion);
    if (version < kFirstUpgradableVersion)
        return kLastSyncNewerFile;
    if (m_targetVersion <= version)
        return kConversion;
    std::vector<uint8_t> section(kMaxSectionSize);
    const uint32_t code = source().readSettingsSection(section.data(), static_cast<uint32_t>(section.size()));
    if (code == kNoSection)
        return 0;
    if (code)
        return code;
    // The evidence after the counts goes with them.
    size_t size = LastSyncView::kCountsSize;
    size_t evidenceSize = 0;
    if (DescentEvidence::fromBytes(section.data() + size, section.size() - size, evidenceSize))
        size += evidenceSize;
    return target().writeSettingsSection(section.data(), static_cast<uint32_t>(size));
}

} // namespace Sync
