/*
 * Turns the buffered state of one wallet file into a committed file. Cards go first, then
 * removals, categories, the side's sync state and unused file sections; if that changed something,
 * the file is new or a mark alone is due, the copy marks, the end of the held transaction, the
 * commit and the compaction follow. The pending mark and the held-transaction flag are shared
 * between calls, so both are set up before the commit. Closing comes last and drops whatever is
 * still held.
 */
#include "sync/views/WalletFileCommit.h"

#include "sync/contents/AttachedFileManager.h"
#include "sync/descent/ListedCards.h"
#include "sync/descent/StoredDigests.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/views/SyncableCards.h"
#include "sync/views/WalletFileErrors.h"
#include "sync/views/WalletFileReader.h"
#include "sync/views/WalletView.h"
#include "sync/views/WriteFailure.h"
#include "walletdb/Wallet.h"

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace Sync {

namespace {

using DBWallet::DDCardRec;

// Any code but 0 makes the engine's outermost transaction end drop its changes.
constexpr uint32_t kDropChanges = 1;

// A null icon name equals an empty one, so the two forms of "none" do not make a category look
// changed.
bool textsEqual(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a ? a : L"", b ? b : L"") == 0; }

} // namespace

// Only references are kept: the side, the path string and the reader must outlive this object.
WalletFileCommit::WalletFileCommit(WalletView& side, const std::wstring& path, WalletFileReader& reader)
    : m_side(side), m_path(path), m_reader(reader)
{}

void WalletFileCommit::holdChangesUntilClose(DBWallet::Wallet& wallet)
{
    // A second call joins the transaction already open, so a single end matches a single begin.
    if (m_holdingChanges)
        return;
    if (const uint32_t code = wallet.beginTransaction(true))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
    // Set only after the begin succeeded, so a failed one leaves nothing to end.
    m_holdingChanges = true;
}

uint32_t WalletFileCommit::endHeldChanges(DBWallet::Wallet& wallet, bool keep)
{
    if (!m_holdingChanges)
        return 0;
    // Cleared before the engine is called, so the transaction is ended once even if ending it
    // fails. After a commit, the drop in closeWallet therefore finds nothing to do.
    m_holdingChanges = false;
    return wallet.endTransaction(keep ? 0 : kDropChanges);
}

// Asks the same two questions as writeCards, the cheap one first. It does not know the per-card
// set FileChanges::rewritten, so for an id in that set the caller has to pass rewriteCards as true
// to get the same answer.
bool WalletFileCommit::willWrite(DBWallet::Wallet& wallet, int64_t id, const BufferedCard& card, bool rewriteCards)
{
    uint32_t readCode = 0;
    return mayDifferFromStored(card, rewriteCards) && differsFromStored(wallet, id, card, rewriteCards, readCode);
}

bool WalletFileCommit::mayDifferFromStored(const BufferedCard& card, bool rewriteCards)
{
    return rewriteCards || !card.isAsStored();
}

bool WalletFileCommit::differsFromStored(DBWallet::Wallet& wallet, int64_t id, const BufferedCard& card,
                                         bool rewriteCards, uint32_t& readCode)
{
    DDCardRec storedRecord;
    // Read even when a rewrite is forced, because writeCards needs the code to choose between
    // updating and adding.
    readCode = m_reader.readStoredCard(wallet, id, storedRecord);
    if (readCode == WalletFileCode::kNoSuchCard)
        return true;
    if (readCode)
        throw DBWalletSyncException(signedCode(readCode), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
    const BufferedCard stored(&wallet, storedRecord, m_side.filesToCarry(), m_side.isLastSyncCopy());
    return rewriteCards || !BufferedCard::cardsEqual(stored, card);
}

bool WalletFileCommit::commit(DBWallet::Wallet& wallet, const FileChanges& changes, CopyMarks& marks,
                              uint32_t& commitCount)
{
    m_wroteFile = false;
    try {
        return writeChanges(wallet, changes, marks, commitCount);
    } catch (const SyncException&) {
        // The engine's codes do not say why a write failed; the file system does.
        const std::wstring cause = writeFailureCause(m_path);
        // The bare throw passes on the exception that was caught, with its own type and text.
        if (cause.empty())
            throw;
        throw SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, m_side.getMessageName().c_str(), cause.c_str());
    }
}

bool WalletFileCommit::writeChanges(DBWallet::Wallet& wallet, const FileChanges& changes, CopyMarks& marks,
                                    uint32_t& commitCount)
{
    // Each step's result goes into its own constant before they are joined. Called inside the ||
    // chain, a step would be skipped as soon as an earlier one answered true, and its part of the
    // file would stay old.
    const bool cards = writeCards(wallet, changes);
    const bool deleted = deleteRemovedCards(wallet, changes.index);
    const bool categories = writeCategories(wallet, changes.categories, changes.created);
    const bool syncState = m_side.saveSyncState();
    // Comes after the card writes and deletions, so that it judges the sections by the cards as
    // they now stand.
    const bool sections = removeUnusedFileSections(wallet);
    const bool changed = changes.changedAlready || cards || deleted || categories || syncState || sections;
    // A new file or a mark written alone does not count as changed: with nothing else to write,
    // the file is committed and wroteFile answers true, yet this method returns false.
    m_wroteFile = changed || changes.created || (m_nextWrite.mark && m_markEvenIfUnchanged);
    if (m_wroteFile) {
        // Taken now because writeCopyMarks clears the pending write, and the test after the
        // compaction still needs the answer.
        const bool marked = m_nextWrite.mark != 0;
        // The commit adds one to the file's count.
        if (marked)
            writeCopyMarks(wallet, marks, wallet.getCommitCount() + 1, changes.index);
        // The marks are stored before this, so they are part of the held transaction. Without one
        // the code is 0 and the commit below does the work alone.
        if (const uint32_t code = endHeldChanges(wallet, true))
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
        commitAndCompact(wallet);
        // A compaction commits on its own: the count the marks keep is set again, so that the file
        // reads as just what this write left.
        if (marked && marks.committedAt() != wallet.getCommitCount()) {
            // With a count of 10 at the start, the marks are stored with 11. If the compaction
            // raises the count to 12, they no longer match, so they are stored again with 13, the
            // number this extra commit gives the file.
            storeCopyMarks(wallet, marks.committedAs(wallet.getCommitCount() + 1));
            if (const uint32_t code = wallet.commit())
                throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
            marks = marks.committedAs(wallet.getCommitCount());
        }
        commitCount = wallet.getCommitCount();
    }
    return changed;
}

bool WalletFileCommit::writeCards(DBWallet::Wallet& wallet, const FileChanges& changes)
{
    bool written = false;
    const bool unlocked = wallet.isUnlocked();
    for (const auto& [id, card] : changes.cards) {
        uint32_t readCode = 0;
        // Either the whole file is being rewritten or just this id; both skip the comparison's
        // verdict.
        const bool rewrite = changes.rewriteCards || changes.rewritten.count(id);
        if (!mayDifferFromStored(*card, rewrite) || !differsFromStored(wallet, id, *card, rewrite, readCode))
            continue;
        if (m_side.keepsFileSections() && card->hasFileIds())
            card->writeFiles(wallet, *m_side.filesToCarry());
        // Here the code is either 0, for a card that is stored, or kNoSuchCard; differsFromStored
        // has thrown on the others.
        if (readCode == 0) {
            const uint32_t code = wallet.updateCard(static_cast<uint64_t>(id), *card, unlocked);
            if (code == WalletFileCode::kInvalidFile)
                throwNotAWallet(m_side);
            if (code)
                throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
        } else {
            const uint32_t code = wallet.addCard(*card, unlocked);
            // The specific codes are tested before the general one, so that a full wallet or an
            // invalid file gets its own message.
            if (code == WalletFileCode::kNoCardSpace)
                throw SyncException(IDS_SYNCEXCEPTION_OUTOFCARDSPACE);
            if (code == WalletFileCode::kInvalidFile)
                throwNotAWallet(m_side);
            if (code)
                throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTADDCARDRECORD);
        }
        written = true;
    }
    return written;
}

bool WalletFileCommit::deleteRemovedCards(DBWallet::Wallet& wallet, const CardIndex& index)
{
    // Listing every card again costs as much as reading them did; the ids read at open answer
    // while nothing has made them stale.
    std::optional<CardIds> removed = m_reader.listedCardsNotIn(index);
    // No value means the reader cannot answer, whereas an empty list means there is nothing to
    // delete. The listing used instead also throws on a card that has no id or is not opaque.
    if (!removed) {
        removed.emplace();
        // The ids are only collected here and deleted afterwards, so the wallet does not change
        // while it is being listed.
        listSyncableCards(wallet, m_side, IDS_SYNCEXCEPTION_CANTENUMERATECARDS, [&](int64_t id, const DDCardRec&) {
            if (!index.count(id))
                removed->push_back(id);
        });
    }
    bool any = false;
    for (const int64_t id : *removed) {
        const uint32_t code = wallet.deleteCard(static_cast<uint64_t>(id), true, nullptr);
        // A shortcut may have gone with its card already.
        if (code && code != WalletFileCode::kNoSuchCard)
            throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTUPDATECARDRECORD);
        // Set for kNoSuchCard too, so a card that went along with another still leads to a commit.
        any = true;
    }
    return any;
}

// The parent is compared as well, so a category that was merely moved counts as changed. Ids are
// left to categoryMapsEqual, which has them as keys.
bool WalletFileCommit::categoriesEqual(const CategoryEntry& a, const CategoryEntry& b)
{
    const DBWallet::Category& x = a.category;
    const DBWallet::Category& y = b.category;
    return x.getName() == y.getName() && textsEqual(x.getCustomIconName(), y.getCustomIconName()) &&
           x.getDefaultTemplateName() == y.getDefaultTemplateName() && x.getIconNumber() == y.getIconNumber() &&
           x.getDefaultCardType() == y.getDefaultCardType() && a.parentId == b.parentId;
}

bool WalletFileCommit::categoryMapsEqual(const CategoryMap& a, const CategoryMap& b)
{
    if (a.size() != b.size())
        return false;
    // Stepping through both together needs the equal sizes checked above and the same order of ids
    // in both maps.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        if (x->first != y->first || !categoriesEqual(x->second, y->second))
            return false;
    return true;
}

bool WalletFileCommit::writeCategories(DBWallet::Wallet& wallet, const CategoryMap& categories, bool created)
{
    // For a new file this stays empty, so any category at all is written and an empty map writes
    // nothing.
    CategoryMap stored;
    if (!created)
        m_reader.readCategoryMap(wallet, stored);
    if (categoryMapsEqual(stored, categories))
        return false;

    DBWallet::CategoryList* tree = wallet.getCategoryTree();
    if (!tree)
        throw DBWalletSyncException(signedCode(wallet.loadCategories()), IDS_SYNCEXCEPTION_CANTWRITECATEGORYTABLE);
    // The pointers are copied first, since unlinking changes the list the loop would be walking.
    std::vector<DBWallet::Category*> old;
    for (DBWallet::Category* category : *tree)
        old.push_back(category);
    for (DBWallet::Category* category : old) {
        tree->unlink(category);
        delete category;
    }
    auto make = [](int64_t id, const CategoryEntry& entry) {
        // A parentId of 0 means top level, so children of a category with id 0 could not be told
        // from top-level ones.
        if (id == 0)
            throw SyncException(IDS_SYNCEXCEPTION_CATEGORYHASZEROID, entry.category.getName().c_str());
        auto* category = new DBWallet::Category;
        category->assignValues(entry.category);
        category->setId(static_cast<uint64_t>(id));
        return category;
    };
    // Builds the tree level by level, so that a parent exists before its children are attached.
    // With 5 at the top, 7 under 5 and 9 under 7, the queue holds 5, then 7, then 9, whatever
    // order the map gives them in.
    std::deque<DBWallet::Category*> queue;
    for (const auto& [id, entry] : categories) {
        if (entry.parentId != 0)
            continue;
        DBWallet::Category* category = make(id, entry);
        tree->append(category);
        queue.push_back(category);
    }
    while (!queue.empty()) {
        DBWallet::Category* parent = queue.front();
        queue.pop_front();
        for (const auto& [id, entry] : categories) {
            if (entry.parentId != static_cast<int64_t>(parent->getId()))
                continue;
            DBWallet::Category* child = make(id, entry);
            parent->addChild(child);
            queue.push_back(child);
        }
    }
    const uint32_t code = wallet.saveCategories();
    if (code == WalletFileCode::kInvalidFile)
        throwNotAWallet(m_side);
    if (code)
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITECATEGORYTABLE);
    return true;
}

bool WalletFileCommit::removeUnusedFileSections(DBWallet::Wallet& wallet)
{
    bool removed = false;
    if (const uint32_t code = wallet.RemoveUnusedFileSections(removed))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_ERRORREMOVINGUNUSEDFILESECTIONS);
    return removed;
}

void WalletFileCommit::commitAndCompact(DBWallet::Wallet& wallet)
{
    if (const uint32_t code = wallet.commit())
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCOMMITCHANGES);
    const uint32_t compacted = wallet.compact();
    // Having nothing to compact is a success. Any other code throws, although the commit before it
    // has already gone through.
    if (compacted != 0 && compacted != WalletFileCode::kNothingToCompact)
        throw DBWalletSyncException(signedCode(compacted), IDS_SYNCEXCEPTION_CANTCOMPACTWALLET);
}

void WalletFileCommit::writeCopyMarks(DBWallet::Wallet& wallet, CopyMarks& marks, uint32_t committedAt,
                                      const CardIndex& index)
{
    // Built aside and handed to the caller's marks only after storing succeeded; a failed store
    // leaves both the marks and the pending write as they were.
    CopyMarks next = marks.after(m_nextWrite).committedAs(committedAt);
    if (std::optional<RecordDigests> digests = recordDigests(wallet, index))
        next =
            next.withWriteDigests(std::move(digests->records), std::move(digests->headers), std::move(digests->files));
    storeCopyMarks(wallet, next);
    marks = next;
    // The pending write is used up, so a later commit carries no mark unless markNextCommit is
    // called again.
    m_nextWrite = {};
    m_markEvenIfUnchanged = false;
}

std::optional<WalletFileCommit::RecordDigests> WalletFileCommit::recordDigests(DBWallet::Wallet& wallet,
                                                                               const CardIndex& index)
{
    if (index.size() > listedCardLimit())
        return std::nullopt;
    RecordDigests digests;
    // Starts as an empty map, not as none, so that "no files" differs from "files could not be
    // read".
    digests.files.emplace();
    for (const auto& [id, info] : index) {
        // A record that cannot be read here leaves the write without a list, not the file unwritten.
        DBWallet::DDCardRec record;
        if (wallet.getCard(static_cast<uint64_t>(id), record) != 0)
            return std::nullopt;
        digests.records.emplace(id, StoredDigests::of(record));
        digests.headers.emplace(id, StoredDigests::headerOf(record));
        // One unreadable file drops the whole files list. Once it is reset, later cards are no
        // longer asked for theirs, while their record and header digests are still gathered.
        const std::optional<uint32_t> files = digests.files ? StoredDigests::filesOf(wallet, record) : std::nullopt;
        if (files)
            digests.files->emplace(id, *files);
        else
            digests.files.reset();
    }
    return digests;
}

void WalletFileCommit::storeCopyMarks(DBWallet::Wallet& wallet, const CopyMarks& marks)
{
    const std::vector<uint8_t> bytes = marks.toBytes();
    if (const uint32_t code = wallet.writeSettingsSection(bytes.data(), static_cast<uint32_t>(bytes.size())))
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTWRITEAPPDATA);
}

void WalletFileCommit::closeWallet(DBWallet::Wallet& wallet)
{
    // A mark meant for a commit that never came must not pass to the next use of this object.
    m_nextWrite = {};
    m_markEvenIfUnchanged = false;
    // Without commit (or after a failed one) the held re-encryption or password goes too.
    endHeldChanges(wallet, false);
    if (const uint32_t code = wallet.close())
        throw DBWalletSyncException(signedCode(code), IDS_SYNCEXCEPTION_CANTCLOSEWALLET);
}

} // namespace Sync
