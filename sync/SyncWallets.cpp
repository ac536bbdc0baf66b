#include "sync/SyncWallets.h"

#include "sync/ApartBases.h"
#include "sync/BaseQALog.h"
#include "sync/CardMerge.h"
#include "sync/CategoryMerge.h"
#include "sync/CopyOrigins.h"
#include "sync/DeletedCardsSetBack.h"
#include "sync/HeldLogLines.h"
#include "sync/HeldVersions.h"
#include "sync/KeptBases.h"
#include "sync/LastSyncView.h"
#include "sync/Log.h"
#include "sync/MergeCompatibility.h"
#include "sync/MessageBoxes.h"
#include "sync/OtherLinkState.h"
#include "sync/PasswordList.h"
#include "sync/RemoteIdentity.h"
#include "sync/StoredDigests.h"
#include "sync/SyncClock.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/SyncTexts.h"
#include "sync/SyncTypes.h"
#include "sync/WalletFileCommit.h"
#include "sync/WalletSoundness.h"
#include "walletcrypto/Cryptor.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace Sync {

namespace {

struct MergeResult {
    bool anyChanged = true;
    bool localChanged = true;
    bool remoteChanged = true;
};

bool cancelled(const std::atomic<bool>* flag) { return flag && flag->load(); }

// The pair's views hold its attached file manager while it is merged; each gets back the one it had
// when the merge ends, however it ends, so that none keeps a manager that is gone.
class AttachedFilesHandedOn {
public:
    AttachedFilesHandedOn(AttachedFileManager& files, std::initializer_list<WalletView*> views)
    {
        for (WalletView* view : views) {
            m_previous.emplace_back(view, view->attachedFiles());
            view->setAttachedFiles(&files);
        }
    }
    ~AttachedFilesHandedOn()
    {
        for (const auto& [view, previous] : m_previous)
            view->setAttachedFiles(previous);
    }
    AttachedFilesHandedOn(const AttachedFilesHandedOn&) = delete;
    AttachedFilesHandedOn& operator=(const AttachedFilesHandedOn&) = delete;

private:
    std::vector<std::pair<WalletView*, AttachedFileManager*>> m_previous;
};

SettingsRecord settingsOf(WalletView& side)
{
    SettingsRecord settings{};
    side.getSettings(settings);
    return settings;
}

// Kept beside the last-sync copy once it is: which wallet the location held and which copy of it
// this computer last wrote or read there.
void recordRemote(LastSyncView& lastSync, WalletView& remoteSide, RemoteIdentity identity)
{
    identity.copyMark = remoteSide.copyMarks().newest();
    identity.copyTime = static_cast<int64_t>(syncNow());
    lastSync.recordRemote(identity);
}

// Opens the local wallet that a one-way copy starts from so that it can take the copy's mark; one
// that cannot be written (a read-only file) is read as a source, and false says it takes none.
bool openLocalSource(WalletView& local)
{
    try {
        local.open(kOpenReadWrite);
        return true;
    } catch (const CancelledSyncException&) {
        throw;
    } catch (const SyncException&) {
        local.close(false);
    }
    local.open(kOpenSource);
    return false;
}

void copyWalletOneWay(WalletView& source, WalletView& destination, LastSyncView& lastSync, BaseQALog& qaLog,
                      const std::atomic<bool>* cancelFlag, bool localIsSource)
{
    if (cancelled(cancelFlag))
        return;
    // A local wallet is shown to descend from this copy only by its mark: one put back from a
    // backup taken before it is then known for what it is.
    const bool markLocal = localIsSource ? openLocalSource(source) : false;
    if (!localIsSource)
        source.open(kOpenSource);
    if (cancelled(cancelFlag))
        return;
    // What replaces the local wallet must be sound; a damaged local copy is the user's own.
    if (!localIsSource) {
        refuseDamagedWallet(source, false, nullptr);
        const std::unique_ptr<DBWallet::Cryptor> key = keyForChecks(source, destination);
        refuseDamagedWallet(source, true, key.get());
        if (cancelled(cancelFlag))
            return;
    }
    destination.setTargetVersion(source.getDatabaseVersion());
    destination.open(kOpenDestination);
    if (cancelled(cancelFlag))
        return;
    if (source.getKeyType() != destination.getKeyType()) {
        SettingsRecord settings{};
        source.getSettings(settings);
        PasswordList candidates;
        if (!source.unlock(&candidates) || !destination.unlock(&candidates))
            throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYTYPES);
        destination.changePassword(source.getPassword(), settings);
    }
    lastSync.setTargetVersion(std::min(source.getDatabaseVersion(), destination.getDatabaseVersion()));
    lastSync.open(kOpenDestination);

    CategoryMap categories;
    source.getCategories(categories);
    destination.setCategories(categories);
    lastSync.setCategories(categories);

    for (const auto& [id, info] : source.cardIndex()) {
        if (cancelled(cancelFlag))
            return;
        BufferedCard card;
        source.getCard(id, card);
        destination.addCard(card);
        lastSync.addCard(card);
    }
    if (cancelled(cancelFlag))
        return;
    SettingsRecord settings{};
    source.getSettings(settings);
    destination.setSettings(settings);
    lastSync.setSettings(settings);
    if (source.usesKeyRing()) {
        const KeyRing ring = source.getKeyRing();
        if (destination.usesKeyRing())
            destination.replaceKeyRing(ring);
        if (lastSync.usesKeyRing())
            lastSync.replaceKeyRing(ring);
    }
    if (cancelled(cancelFlag))
        return;
    // The destination is written whole: it descends from the source, not from what it held, and its
    // conflict copies are the source's. The local wallet takes the same mark first, unless it is
    // exactly as the last sync left it.
    const CopyWrite write = lastSync.nextWrite(destination.copyMarks(), {});
    CopyWrite destinationWrite = localIsSource ? write : lastSync.localWrite(destination.copyMarks(), write.mark);
    destinationWrite.origins = source.copyMarks().origins();
    if (!localIsSource)
        destinationWrite.taken = source.copyMarks().newest();
    // A copy at the location written over no longer holds what other computers synced into it: its
    // old marks would prove to them a descent that took their cards as deleted.
    destinationWrite.replaces = localIsSource;
    // The destination holds every state the source's marks show, its own and those it carries.
    destinationWrite.carried =
        localIsSource ? source.copyMarks().carriedOnward() : source.copyMarks().carriedWhenTaken();
    destinationWrite.alike = source.copyMarks().alike();
    destinationWrite.fresh = source.copyMarks().fresh();
    // A local wallet that holds the other location's state card for card, written whole here: the
    // destination holds that state too.
    if (localIsSource)
        if (const uint64_t otherLinkState =
                otherLinkStateLocalHolds(lastSync, source.copyMarks(), source.getCommitCount()))
            destinationWrite.alike = destinationWrite.alike.with(write.mark, otherLinkState);
    destination.markNextCommit(destinationWrite, false);
    const std::optional<DescentEvidence> evidence = lastSync.descentEvidence();
    const bool localAsLeft = localIsSource && evidence && evidence->knowsLocal &&
                             source.copyMarks().newest() == evidence->localMark &&
                             source.getCommitCount() == evidence->counts[0];
    if (markLocal) {
        CopyWrite localWrite = lastSync.localWrite(source.copyMarks(), write.mark);
        localWrite.origins = destinationWrite.origins;
        source.markNextCommit(localWrite, !localAsLeft);
    }
    source.keepStoredDigests();
    destination.keepStoredDigests();
    // The local wallet made from the copy: the state it is made from is kept as a base before the
    // wallet takes it, so that a stop right after leaves the next run a base to merge against.
    if (!localIsSource)
        lastSync.commitMerge(destination.copyMarks().after(destinationWrite), source.copyMarks(),
                             destination.getCommitCount(), source.getCommitCount(), false);
    source.close(markLocal);
    destination.close(true);
    WalletView& remoteSide = localIsSource ? destination : source;
    WalletView& localSide = localIsSource ? source : destination;
    lastSync.noteDigests(StoredDigests::ofSides(localSide.storedDigests(), remoteSide.storedDigests()));
    lastSync.noteCopy(remoteSide.copyMarks(), localIsSource);
    // A local wallet that took no mark shows nothing.
    lastSync.noteLocal(!localIsSource || markLocal || localAsLeft ? localSide.copyMarks() : CopyMarks());

    const uint32_t localCount = localIsSource ? source.getCommitCount() : destination.getCommitCount();
    const uint32_t remoteCount = localIsSource ? destination.getCommitCount() : source.getCommitCount();
    qaLog.logFinalCommitCounts(localCount, remoteCount);
    lastSync.setCommitCounts(localCount, remoteCount);
    lastSync.close(true);
    RemoteIdentity identity = RemoteIdentity::of(remoteSide);
    identity.noteLocal(localSide);
    recordRemote(lastSync, remoteSide, identity);
}

// The copy a merge writes holds what the base it descends from held (`baseCounts`) and, where the
// local wallet descends from the copy this computer last wrote or read (`heldByLocal`), that copy
// too: the merge's result is a successor of the local wallet. A union, or a merge against an
// earlier base, that left that copy's counts out would make the computer that wrote it merge its
// own later edit against an older base, where its earlier edit reads as the other side's. Only the
// counts say so: the marks are the file's own writes in order, and that copy's mark put among them
// would seem newer than writes it never saw. So too where another computer wrote under this link's
// writer (a copied home, `sharedWriter`): the local wallet is this computer's own and holds that copy
// all the same. But for that writer's count, which stays as the copy has it: this computer's own
// there would hide from the other computer that the id is shared.
CopyWrite copyWriteOfMerge(LastSyncView& lastSync, const CopyMarks& remoteMarks, const WriterCounts& baseCounts,
                           const DescentEvidence* heldByLocal, uint64_t sharedWriter)
{
    return lastSync.nextWrite(
        remoteMarks, heldByLocal ? baseCounts.joinedWith(heldByLocal->copyCounts.without(sharedWriter)) : baseCounts);
}

// Whether a copy whose marks do not reach back to the base, though fewer than a file keeps, is an
// older version of the file put back (a file-sync service's version history) and written over by
// writers of this version: its newest marks down to a state the local wallet holds are no more
// than the writes its counts hold since the base. A write that kept no count (a version that keeps
// only marks) would be one more.
bool writtenOverPutBackVersion(const std::vector<uint64_t>& marks, const CopyMarks& local, uint64_t countedWrites)
{
    const auto held = std::find_if(marks.begin(), marks.end(), [&](uint64_t mark) { return local.holds(mark); });
    return held != marks.end() && static_cast<uint64_t>(held - marks.begin()) <= countedWrites;
}

// Why the copy's writes since the base cannot all be shown counted, and marked, by a writer of this
// version. An older version's: a version that keeps only marks adds a mark and no count, or leaves the
// counts none; one that keeps counts without their marks leaves the marks unknown; so more of the
// marks newer than the base's than the counts rose since, or a count that rose without its mark.
// Past the marks: the counts show nothing amiss, but the base's mark was pushed out of the kept marks
// by writes since, so whether one of them added a mark without a count cannot be told. Marks begun
// since: fewer marks than a file keeps, each a counted write, none the base's: a write that replaced
// the file whole began them anew, and what was written before it cannot be told; merged as after an
// older version's write, but no line blames one.
enum class UncountedWrites { None, OlderVersion, PastTheMarks, MarksBegunSince };

UncountedWrites uncountedWrites(const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    const WriterCounts& counts = copy.counts();
    if (descent.knownMark == 0 || counts.empty() || !counts.includes(descent.known) ||
        !counts.marksEveryRiseSince(descent.known))
        return UncountedWrites::OlderVersion;
    const std::vector<uint64_t>& marks = copy.marks();
    const auto base = std::find(marks.begin(), marks.end(), descent.knownMark);
    if (base == marks.end() && marks.size() < CopyMarks::kKept) {
        if (writtenOverPutBackVersion(marks, local, counts.writesSince(descent.known)))
            return UncountedWrites::None;
        return marks.size() <= counts.writesSince(descent.known) ? UncountedWrites::MarksBegunSince
                                                                 : UncountedWrites::OlderVersion;
    }
    if (static_cast<uint64_t>(base - marks.begin()) > counts.writesSince(descent.known))
        return UncountedWrites::OlderVersion;
    return base != marks.end() ? UncountedWrites::None : UncountedWrites::PastTheMarks;
}

// Only the mark of this link's count in the copy shows a copied home (one writer id, two computers),
// which may have written under this id however this computer left the copy: where an older version
// left that mark unknown (no counts, counts without their marks, or writes it did not count since the
// base), or the marks no longer reach back to the base, a merge can take this computer's own past
// for the other side's change. A known mark proves nothing past writes left uncounted: a version that
// keeps only marks wipes the counts, and the next writer carries forward its own base's, so a copied
// home's count under this id falls back to this computer's last one, mark and all (the marks
// merely reaching back no further than the base's say nothing of that). Not where the copy's counts
// count every write since the base: then no older version wrote it, and no write under this id led
// to it but those its mark shows.
UncountedWrites writerUnchecked(uint64_t writer, const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    const WriterCounts& counts = copy.counts();
    const UncountedWrites uncounted = uncountedWrites(copy, local, descent);
    if (counts.markOf(writer) != 0)
        return uncounted == UncountedWrites::OlderVersion || uncounted == UncountedWrites::MarksBegunSince
                   ? uncounted
                   : UncountedWrites::None;
    return counts.countOf(writer) != 0 ? UncountedWrites::OlderVersion : uncounted;
}

// Whether a copied home may have written the copy since the base out of sight, where an older
// version wrote there too: a write since bears no count (a version that keeps only marks wipes the
// counts, and the next writer carries forward those of its own base, which can put this link's count
// back over a copied home's write), or a writer this wallet wrote under, this link's or one it left on
// finding its id shared, counts more than the base did, or a writer the base did not count wrote and
// another wrote since the base too (a copied home's first write under an id it took in place of this
// computer's, whose list of such ids a later write of the older version left out; where only that
// writer wrote since, it is the older version itself, or it wrote the list). Else the older version
// only left counts without their marks, and a copied home's write would show in its count.
bool copiedHomeMayHaveWritten(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer)
{
    const WriterCounts& counts = copy.counts();
    const std::vector<uint64_t>& marks = copy.marks();
    const auto base = std::find(marks.begin(), marks.end(), descent.knownMark);
    if (counts.empty() || !counts.includes(descent.known) || base == marks.end() ||
        static_cast<uint64_t>(base - marks.begin()) > counts.writesSince(descent.known))
        return true;
    if (counts.countOf(writer) != descent.known.countOf(writer))
        return true;
    const std::vector<uint64_t> own = local.counts().writers();
    if (std::any_of(own.begin(), own.end(),
                    [&](uint64_t each) { return counts.countOf(each) > descent.known.countOf(each); }))
        return true;
    const std::vector<uint64_t> writers = counts.writers();
    return std::any_of(writers.begin(), writers.end(), [&](uint64_t each) {
        return descent.known.countOf(each) == 0 && counts.writesSince(descent.known) > counts.countOf(each);
    });
}

// Whether another computer wrote the copy since the base under a writer id this wallet wrote under
// before it took this link's (it found that id shared): a home copied from it before then writes under
// the old one. A count of such an id that rose since the base is not this computer's own where its
// write's mark is not among the local wallet's, or where it is above this computer's last count there.
bool formerWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent, uint64_t writer)
{
    const WriterCounts& counts = copy.counts();
    const std::vector<uint64_t> own = local.counts().writers();
    const auto notOwn = [&](uint64_t each, uint64_t count, uint64_t mark) {
        return count > local.counts().countOf(each) || (mark != 0 && !local.holds(mark));
    };
    return std::any_of(own.begin(), own.end(), [&](uint64_t each) {
        const uint64_t baseCount = descent.known.countOf(each), baseMark = descent.known.markOf(each);
        // The base holds another computer's write under that id already, which the merge that took
        // it judged (every card that computer held then reached this wallet there): its writes on
        // from it hold nothing of the folder as copied that the base does not.
        if (notOwn(each, baseCount, baseMark) && counts.lineNames(each, baseCount, baseMark))
            return false;
        return each != writer && counts.countOf(each) > baseCount &&
               notOwn(each, counts.countOf(each), counts.markOf(each));
    });
}

// Whether another computer wrote the copy since the base under an id it took in place of one this
// wallet wrote under (it found that id shared: a home copied from this computer's, or the one this
// was copied from). Its first write under the new id merged what the copied folder held as its own
// new cards, this computer's past among them; a base that holds that write shows it merged here.
bool freshWriterWrote(const CopyMarks& copy, const CopyMarks& local, const Descent& descent)
{
    const std::vector<uint64_t> taken =
        copy.fresh().joinedWith(local.fresh()).takenByOthersInPlaceOf(local.counts().writers());
    return std::any_of(taken.begin(), taken.end(), [&](uint64_t writer) {
        return descent.known.countOf(writer) == 0 && copy.counts().countOf(writer) != 0;
    });
}

// Whether `side` holds a card neither `other` nor the base holds: the merge adds it to `other`.
bool holdsCardsOnlyHere(WalletView& side, WalletView& other, WalletView& base)
{
    const CardIndex& otherIndex = other.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : side.cardIndex())
        if (!otherIndex.count(id) && !baseIndex.count(id))
            return true;
    return false;
}

// The cards the local wallet and the base hold that the copy lacks: deleted there since the base.
CardIds deletedThere(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& remoteIndex = remote.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : local.cardIndex())
        if (!remoteIndex.count(id) && baseIndex.count(id))
            ids.push_back(id);
    return ids;
}

// Whether the merged wallet still holds one of these cards (a change here outweighed the deletion).
bool holdsAnyOf(WalletView& merged, const CardIds& ids)
{
    const CardIndex& index = merged.cardIndex();
    return std::any_of(ids.begin(), ids.end(), [&](int64_t id) { return index.count(id) != 0; });
}

// Whether the user wants a different wallet (the location's, or the one at the link's path here,
// named by its path) merged as on a first sync.
bool agreesToMerge(WalletView& local, WalletView& remote, MessageBoxes* messageBoxes, DifferentWalletAt where)
{
    const std::wstring name = where == DifferentWalletAt::ThisComputer ? local.getDisplayName() : local.getWalletName();
    return messageBoxes && messageBoxes->differentWalletShouldWeMergeIt(name.c_str(), remote.getMessageName().c_str(),
                                                                        where) == kAnswerYes;
}

// Whether the local wallet's marks show it holds what the last sync left in it.
bool holdsLastWrite(LastSyncView& lastSync, WalletView& local)
{
    const std::optional<DescentEvidence> evidence = lastSync.descentEvidence();
    const CopyMarks marks = local.copyMarks();
    return evidence && evidence->knowsLocal && (evidence->localDescends(marks) || evidence->localPastItsRecord(marks));
}

// Nothing is taken from a damaged wallet, and no wallet is merged three ways against the last-sync
// copy of another: its cards would all count as deleted there. Opens the last-sync copy, brings the
// two sides onto one card key and answers the key the checks decrypt with; keeper names the side
// that is still the linked wallet when the other is another wallet the user chose to merge.
std::unique_ptr<DBWallet::Cryptor> checkBeforeMerge(WalletView& local, WalletView& remote, LastSyncView& lastSync,
                                                    const std::optional<RemoteIdentity>& recorded, Log& log,
                                                    HeldLogLines& afterCommit, MessageBoxes* messageBoxes,
                                                    Keeper& keeper)
{
    refuseDamagedWallet(remote, false, nullptr);
    lastSync.open(kOpenOrCreate);
    // Where the location holds another wallet, the question about it covers the pair.
    if (!isSameWallet(recorded, RemoteIdentity::of(remote), local, lastSync, lastSync.wasCreated(), remote))
        keeper = Keeper::Local;
    else if (!isSameLocalWallet(recorded, local, lastSync, lastSync.wasCreated(), holdsLastWrite(lastSync, local)))
        keeper = Keeper::Remote;
    // No reads nothing that needs a password.
    if (keeper == Keeper::Local && !agreesToMerge(local, remote, messageBoxes, DifferentWalletAt::Location))
        throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTWALLET, remote.getMessageName().c_str(),
                            local.getDisplayName().c_str());
    if (keeper == Keeper::Remote && !agreesToMerge(local, remote, messageBoxes, DifferentWalletAt::ThisComputer))
        throw SyncException(IDS_SYNCEXCEPTION_REPLACEDWALLET, local.getDisplayName().c_str(),
                            remote.getMessageName().c_str());
    // Merged at the user's word, the other wallet becomes the linked one: its data key too.
    checkMergeCompatibility(local, remote, log, afterCommit, keeper);
    std::unique_ptr<DBWallet::Cryptor> key = keyForChecks(local, remote);
    refuseDamagedWallet(remote, true, key.get());
    return key;
}

// Whether both sides hold a card of one id: wallets with a past in common, whatever their marks.
bool shareACard(WalletView& local, WalletView& remote)
{
    const CardIndex& localCards = local.cardIndex();
    for (const auto& [id, info] : remote.cardIndex())
        if (localCards.count(id))
            return true;
    return false;
}

// Whether a local wallet that holds cards was made with the copy's own data key: one wallet, copied by
// other means, whose shared cards one side may all have deleted since.
bool madeWithOneKey(WalletView& local, WalletView& remote)
{
    return !local.cardIndex().empty() && local.getKeyType() == kKeyTypeKeyRing &&
           remote.getKeyType() == kKeyTypeKeyRing && local.getKeyId() != 0 && local.getKeyId() == remote.getKeyId();
}

// Whether a sync ever wrote either side (its marks, or counts an older version kept without them): a
// wallet copied by hand and never synced has no past elsewhere but the copy itself.
bool writtenBySync(WalletView& local, WalletView& remote)
{
    for (WalletView* side : {&local, &remote}) {
        const CopyMarks marks = side->copyMarks();
        if (!marks.empty() || !marks.counts().empty())
            return true;
    }
    return false;
}

// Whether the merge leaves the side's cards and categories as they were read.
bool keptAsRead(WalletView& side, const CardIds& idsRead, const CategoryMap& categoriesRead)
{
    if (cardIdsOf(side.cardIndex()) != idsRead)
        return false;
    for (const int64_t id : idsRead)
        if (side.willWriteCard(id))
            return false;
    CategoryMap categories;
    side.getCategories(categories);
    return WalletFileCommit::categoryMapsEqual(categories, categoriesRead);
}

// The cards of both sides and the base before a merge: which deletion the merge undid.
struct SidesBefore {
    CardIds local, remote, base;

    // Whether a card the base held and one side had deleted is in the merged wallet.
    bool broughtBack(WalletView& merged) const
    {
        for (const auto& [id, info] : merged.cardIndex())
            if (holdsCard(base, id) && (!holdsCard(local, id) || !holdsCard(remote, id)))
                return true;
        return false;
    }

    // Whether the copy held a card the local wallet lacked: with no sync ever on either side, a card
    // deleted here since the copy was made by hand reads just as one added there.
    bool copyHeldMore() const
    {
        return std::any_of(remote.begin(), remote.end(), [&](int64_t id) { return !holdsCard(local, id); });
    }

    // Whether the merge changes, on one of these sides, a card both held: a union takes a value one
    // side lacks, so one removed there since is back, in a card kept once.
    bool changedACardBothHeld(std::initializer_list<WalletView*> sidesAfter) const
    {
        for (const int64_t id : local)
            if (holdsCard(remote, id) && std::any_of(sidesAfter.begin(), sidesAfter.end(),
                                                     [id](WalletView* side) { return side->willWriteCard(id); }))
                return true;
        return false;
    }
};

// Cards both sides hold, stored differently, that the base lacks: card ids are random, so both took
// them from a state newer than the base that no sync here kept (a home folder copied before it
// synced them). Compares the stored records only, as nothing is decoded ahead of the merge.
CardIds heldApartFromBase(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& remoteIndex = remote.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : local.cardIndex())
        if (remoteIndex.count(id) && !baseIndex.count(id) && !sameStoredCard(local, remote, id))
            ids.push_back(id);
    return ids;
}

// Whether the merge kept one of those cards in both versions: a copy of it that neither side held.
bool keptTwiceOf(const CardIds& sources, const CopyOrigins& copies, const CardIds& localBefore,
                 const CardIds& remoteBefore)
{
    for (const CopyOrigin& origin : copies.entries())
        if (holdsCard(sources, origin.sourceId) && !holdsCard(localBefore, origin.copyId) &&
            !holdsCard(remoteBefore, origin.copyId))
            return true;
    return false;
}

// The cards each side saved since the last sync, and those of them saved with the values of the base:
// the stored record is not the one that sync left there (a save gives a card a fresh random block,
// whatever its values).
struct Resaved {
    ResavedCards cards;
    // The records' digests of both sides as read, for the cards either side saved again.
    std::map<int64_t, uint32_t> read[2];
};

bool sidesAlike(WalletView& local, WalletView& remote, int64_t id)
{
    BufferedCard a, b;
    local.getCard(id, a);
    remote.getCard(id, b);
    return BufferedCard::cardsEqual(a, b);
}

// Whether the other side holds the card's values under another name in a card new there (a merge there
// kept them as one of two versions of a card changed on both sides, as a copy).
bool heldAsCopy(WalletView& side, WalletView& other, WalletView& base, const BufferedCard& card)
{
    const uint16_t* name = card.findField(BufferedCard::NAME);
    const CardIndex& sideIndex = side.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const int64_t id : cardIdsOf(other.cardIndex())) {
        if (sideIndex.count(id) || baseIndex.count(id))
            continue;
        BufferedCard copy;
        other.getCard(id, copy);
        if (name)
            copy.setFieldFrom(name);
        else
            copy.deleteField(BufferedCard::NAME);
        if (BufferedCard::cardsEqual(copy, card))
            return true;
    }
    return false;
}

Resaved resavedSinceLastSync(WalletView& local, WalletView& remote, WalletView& base,
                             const std::optional<StoredDigests>& digests)
{
    Resaved resaved;
    if (!digests)
        return resaved;
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [side, ids, saved, ofSide, ofOther] :
         {std::tuple{&local, &resaved.cards.local, &resaved.cards.savedLocal, &StoredDigests::Pair::local,
                     &StoredDigests::Pair::remote},
          std::tuple{&remote, &resaved.cards.remote, &resaved.cards.savedRemote, &StoredDigests::Pair::remote,
                     &StoredDigests::Pair::local}})
        for (const int64_t id : cardIdsOf(side->cardIndex())) {
            const StoredDigests::Pair* recorded = baseIndex.count(id) ? digests->find(id) : nullptr;
            const DBWallet::DDCardRec* record = recorded ? side->unchangedStoredRecord(id) : nullptr;
            const uint32_t digest = record ? StoredDigests::of(*record) : 0;
            if (!record || digest == recorded->*ofSide)
                continue;
            // The other side holds the same save: it was carried there. Not where the sides' values
            // differ: a merge changed on one of them a value the digest leaves out (the name), and that
            // side's card is as saved since as the other's (a copied home's set-back carried by its sync).
            const DBWallet::DDCardRec* other = (side == &local ? remote : local).unchangedStoredRecord(id);
            if (other && StoredDigests::of(*other) == digest && sidesAlike(local, remote, id))
                continue;
            BufferedCard card;
            side->getCard(id, card);
            // The last sync wrote this save on the other side, which holds it still (renamed there since,
            // or kept by a merge there as one of two versions, in a copy): already merged, not this side's
            // change again.
            if (digest == recorded->*ofOther && ((other && StoredDigests::of(*other) == digest) ||
                                                 heldAsCopy(*side, side == &local ? remote : local, base, card)))
                continue;
            saved->push_back(id);
            BufferedCard baseCard;
            loadBaseCard(base, id, baseCard);
            if (!BufferedCard::cardsEqual(card, baseCard))
                continue;
            ids->push_back(id);
            for (const auto& [view, into] : {std::pair{&local, &resaved.read[0]}, std::pair{&remote, &resaved.read[1]}})
                if (const DBWallet::DDCardRec* held = view->unchangedStoredRecord(id))
                    into->emplace(id, StoredDigests::of(*held));
        }
    return resaved;
}

// The copy as it is is the base, so its records are the ones that state held: a card the local
// wallet holds with the copy's values in another record was saved here since (a copied home's move
// back, made after its original synced the move, and otherwise lost to the original's move).
std::optional<StoredDigests> digestsOfCopy(WalletView& remote)
{
    std::map<int64_t, uint32_t> held;
    for (const int64_t id : cardIdsOf(remote.cardIndex()))
        if (const DBWallet::DDCardRec* record = remote.unchangedStoredRecord(id))
            held.emplace(id, StoredDigests::of(*record));
    return StoredDigests::ofSides(held, held);
}

// The digests the sync leaves: each side's records as written, but where a save with the base's
// values was left as it was on its side, the digest recorded before it: the save counts until both
// sides are found holding the one record (a replica the service kept in place of the upload that
// carried it does not hold it).
std::optional<StoredDigests> digestsAfterSync(WalletView& local, WalletView& remote, const Resaved& resaved,
                                              const std::optional<StoredDigests>& recorded)
{
    const std::map<int64_t, uint32_t> written[2] = {local.storedDigests(), remote.storedDigests()};
    std::optional<StoredDigests> digests = StoredDigests::ofSides(written[0], written[1]);
    if (!digests || !recorded)
        return digests;
    auto unchanged = [&](int side, int64_t id) {
        const auto now = written[side].find(id);
        const auto read = resaved.read[side].find(id);
        return now != written[side].end() && read != resaved.read[side].end() && now->second == read->second;
    };
    for (int side = 0; side < 2; ++side)
        for (const int64_t id : side == 0 ? resaved.cards.local : resaved.cards.remote)
            if (unchanged(side, id))
                digests->keepRecorded(*recorded, id, side == 0);
    return digests;
}

// Cards deleted here that the merge brought back in a version this computer had moved past: a change
// there wins over the deletion, and only this line says that change set the card back.
void tellSetBackPastDeletion(const CardIds& back, WalletView& local, WalletView& remote, HeldLogLines& afterCommit)
{
    const CardIndex& index = local.cardIndex();
    for (const int64_t id : back)
        afterCommit.afterCommitOf({&local},
                                  [card = cardReference(index.at(id).name, true), wallet = local.getDisplayName(),
                                   location = remote.getLocationPath()](BaseLog& log) {
                                      log.logDeletedCardSetBack(card.c_str(), wallet.c_str(), location.c_str());
                                  });
}

// The copy descends from an earlier base, not from the one in force. Unless that one is stale, the
// local wallet held it after the earlier base: the versions it held there that the copy still holds
// are no change of the copy's.
// Answers the cards whose versions the base in force gave the earlier base (HeldVersions).
CardIds adoptEarlierBase(LastSyncView& lastSync, WalletView& remote, const Descent& descent, bool localHoldsBase)
{
    std::optional<HeldVersions> held;
    if (localHoldsBase && !descent.staleBase)
        held.emplace(lastSync, remote);
    lastSync.adoptBase(descent.earlierPath, !descent.staleBase);
    if (!held)
        return {};
    held->baseOn(lastSync);
    return held->ids();
}

void mergeTwoWay(WalletView& local, WalletView& remote, LastSyncView& lastSync, Log& log, BaseQALog& qaLog,
                 const std::atomic<bool>* cancelFlag, MessageBoxes* messageBoxes, MergeResult& result)
{
    if (cancelled(cancelFlag))
        return;
    local.open(kOpenReadWrite);
    if (cancelled(cancelFlag))
        return;
    remote.setConversionVersion(local.getDatabaseVersion());
    remote.open(kOpenReadWrite);
    if (cancelled(cancelFlag))
        return;
    lastSync.setTargetVersion(std::min(local.getDatabaseVersion(), remote.getDatabaseVersion()));
    Keeper keeper = Keeper::ByRules;
    HeldLogLines afterCommit(log);
    lastSync.takeStoppedMerge(local.copyMarks(), remote);
    // A run stopped after the location took its write, whose write the local wallet lacks: the
    // wallet was put back since, whatever it holds of the sync before. Read before the copy is
    // opened, which replaces what that run left beside it.
    const std::optional<int64_t> stoppedWriteLost =
        lastSync.stoppedWriteNotHeldBy(local.copyMarks(), remote.copyMarks());
    const std::optional<RemoteIdentity> recorded = lastSync.recordedRemote();
    const std::unique_ptr<DBWallet::Cryptor> key =
        checkBeforeMerge(local, remote, lastSync, recorded, log, afterCommit, messageBoxes, keeper);
    // Two wallets, merged at the user's word.
    const bool otherWallet = keeper != Keeper::ByRules;
    // Deletions and changed-back values are taken only against a base both sides are shown to
    // descend from: the last-sync copy, or the one before it when a replica written apart took
    // the place of this computer's last upload.
    // A local part missing from the evidence proves nothing.
    const CopyMarks localMarks = local.copyMarks();
    const std::optional<DescentEvidence> evidence = lastSync.descentEvidence();
    const bool localShown = otherWallet || lastSync.wasCreated() || !evidence ||
                            (!stoppedWriteLost && evidence->knowsLocal && evidence->localDescends(localMarks));
    Descent descent;
    descent.ancestry = Ancestry::LastBase;
    if (!otherWallet && localShown)
        descent = findAncestry(lastSync, remote, localMarks);
    const Ancestry ancestry = descent.ancestry;
    // The digests kept with the base the merge is against (another link's too: a sync carries each
    // record as it is, so a record that differs from that file's was saved since that state); for a
    // card the base in force gave it, those kept with that base.
    const std::optional<StoredDigests> lastDigests = lastSync.recordedDigests();
    std::optional<StoredDigests> recordedDigests =
        ancestry == Ancestry::LastBase ? lastDigests
        : ancestry == Ancestry::EarlierBase || ancestry == Ancestry::OtherLinkBase
            ? LastSyncView::digestsIn(descent.earlierPath, lastSync.keepsFileSections())
            : std::nullopt;
    if (ancestry == Ancestry::EarlierBase) {
        const CardIds held = adoptEarlierBase(lastSync, remote, descent,
                                              evidence && evidence->knowsLocal && evidence->localDescends(localMarks));
        for (const int64_t id : held)
            if (recordedDigests)
                recordedDigests->takeFrom(lastDigests, id);
        // Merged against one of two states both sides hold, what only the other changed would read
        // as a change of one side: the merge of both is the base, or the run warns.
        if (!descent.apartPath.empty() &&
            !mergeApartBases(lastSync, local, remote, descent.apartPath, descent.commonPath, recordedDigests))
            descent.newerStateNotKept = true;
    }
    if (ancestry == Ancestry::OtherLinkBase)
        lastSync.adoptOtherLinkBase(descent.earlierPath, !descent.staleBase);

    uint32_t storedLocal = 0, storedRemote = 0;
    lastSync.getCommitCounts(storedLocal, storedRemote);
    qaLog.logCommitCounts(storedLocal, storedRemote, local.getCommitCount(), remote.getCommitCount());
    if (ancestry == Ancestry::CopyIsBase || ancestry == Ancestry::LocalIsBase) {
        WalletView& base = ancestry == Ancestry::CopyIsBase ? remote : local;
        lastSync.takeBaseFrom(base, evidence && !descent.staleBase);
        if (ancestry == Ancestry::CopyIsBase)
            log.logMergedAgainstCopy(remote.getLocationPath().c_str());
        else
            log.logMergedAgainstLocal(remote.getLocationPath().c_str());
        recordedDigests = digestsOfCopy(base);
    }
    // The last sync's password still tells which side changed it since that write, as in a union.
    const uint64_t lastPasswordKey = ancestry == Ancestry::RebuiltBase ? lastSync.getPasswordKeyId() : 0;
    if (ancestry == Ancestry::RebuiltBase) {
        lastSync.rebuildBase(local, remote, *descent.rebuilt, !descent.staleBase);
        recordedDigests = StoredDigests::ofSides(descent.rebuilt->digests(), descent.rebuilt->digests());
    }
    Resaved resaved = resavedSinceLastSync(local, remote, lastSync, recordedDigests);

    // A side restored from an older file, a local wallet that does not hold what the last sync left
    // in it, a copy that never saw this computer's last upload there (another replica of a
    // file-sync service, kept in its place), or another wallet merged at the user's word: without a
    // base every record counts as new on both sides, so nothing made here since is taken as deleted
    // or changed back.
    // The counts stored with a base older than what both sides hold say nothing of the sides.
    // Nor those of another link's base, which are of the other location's file.
    const bool countsApply = ancestry != Ancestry::CopyIsBase && ancestry != Ancestry::LocalIsBase &&
                             ancestry != Ancestry::OtherLinkBase && ancestry != Ancestry::RebuiltBase &&
                             !descent.staleBase;
    const bool localOlder =
        countsApply && static_cast<int32_t>(local.getCommitCount()) < static_cast<int32_t>(storedLocal);
    const bool remoteOlder =
        countsApply && static_cast<int32_t>(remote.getCommitCount()) < static_cast<int32_t>(storedRemote);
    const bool missedOurUpload = ancestry == Ancestry::NotShown || ancestry == Ancestry::NoEvidence;
    // Told once the merge shows that the sides differed.
    bool sharedPastUnkept = false;
    if (otherWallet)
        afterCommit.afterCommitOf({&local, &remote}, [remoteName = remote.getMessageName(),
                                                      localName = local.getDisplayName(), keeper](BaseLog& out) {
            if (keeper == Keeper::Remote)
                out.logReplacedWalletMerged(localName.c_str(), remoteName.c_str());
            else
                out.logDifferentWalletMerged(remoteName.c_str(), localName.c_str());
        });
    else if (!localShown && localOlder)
        log.logFileIsOlderThanLastSync(local.getDisplayName().c_str());
    else if (!localShown && !stoppedWriteLost && evidence->localPastItsRecord(localMarks))
        log.logLocalPastItsRecord(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), evidence->time);
    else if (!localShown && !stoppedWriteLost && !evidence->knowsLocal)
        log.logLocalNotMarked(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), evidence->time);
    else if (!localShown)
        log.logLocalNotDescended(local.getDisplayName().c_str(), remote.getLocationPath().c_str(),
                                 stoppedWriteLost.value_or(evidence->time));
    else if (ancestry == Ancestry::NoEvidence)
        log.logDescentNotRecorded(remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.staleBase)
        log.logBaseOlderThanSides(local.getDisplayName().c_str(), remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.pastItsRecord)
        log.logCopyPastItsRecord(remote.getLocationPath().c_str(), evidence->time);
    else if (missedOurUpload && evidence->wroteCopy)
        log.logCopyMissedOurUpload(remote.getLocationPath().c_str(), evidence->time);
    else if (missedOurUpload)
        log.logCopyMissedWhatWeRead(remote.getLocationPath().c_str(), evidence->time);
    else if (localOlder || remoteOlder)
        log.logFileIsOlderThanLastSync((localOlder ? local : remote).getDisplayName().c_str());
    else if (!otherWallet && ancestry == Ancestry::LastBase && lastSync.wasCreated() &&
             (descent.stateNotKept || shareACard(local, remote) || madeWithOneKey(local, remote)))
        sharedPastUnkept = true;
    // Copies made by hand share no past but the copy: only what the union took into this wallet can
    // be a change of this wallet's undone (what only this wallet holds is its own since).
    const bool handMadePair = sharedPastUnkept && !writtenBySync(local, remote);
    // A union says already that deletions are back; a merge against a base does not know that the
    // copy's "new" cards and changes may be this computer's own past, carried by a copied home.
    if (!otherWallet && localShown && !missedOurUpload && descent.sharedWriter)
        log.logWriterShared(remote.getLocationPath().c_str());
    // Which password both had then still tells which side changed it since.
    const uint64_t agreedPasswordKey = missedOurUpload || !localShown ? lastSync.getPasswordKeyId() : lastPasswordKey;
    // A copy another computer wrote since this one last saw the location: should this run write
    // over it, that computer's next upload builds on the copy as read here, not on what is written.
    const CopyMarks remoteMarks = remote.copyMarks();
    const uint32_t readCounts[2] = {local.getCommitCount(), remote.getCommitCount()};
    const bool readNewCopy =
        !otherWallet && !lastSync.wasCreated() && !remoteMarks.empty() && !remote.hasWritersWithoutMarks() &&
        (!evidence || evidence->copyMark != remoteMarks.newest() || !(evidence->copyCounts == remoteMarks.counts()));
    if (otherWallet || !localShown || missedOurUpload || localOlder || remoteOlder)
        lastSync.dropBase(!otherWallet && localShown && !localOlder && !descent.staleBase);
    // A copy changed since its newest write by a writer that adds no mark is not that write's state:
    // kept as it, the next copy of that write's line, which never held the change, would read as
    // having undone it.
    const bool copyChanged = remoteMarks.changedSinceNewest() && !remote.hasWritersWithoutMarks();
    if (readNewCopy && !copyChanged)
        lastSync.takeReadCopy(remote);
    // The local wallet takes that write's mark but not its cards: what the write held is kept by its
    // record, for a later copy of its line that never held the change.
    if (copyChanged && remoteMarks.writeDigests() && !otherWallet)
        lastSync.noteChangedWrite(*remoteMarks.writeDigests());

    CategoryMap localBefore, remoteBefore;
    local.getCategories(localBefore);
    remote.getCategories(remoteBefore);
    const SideBefore localSide = rememberSide(local);
    const CardIds remoteIdsRead = cardIdsOf(remote.cardIndex());
    CategoryIdMap categoryIdMap;
    if (cancelled(cancelFlag))
        return;
    mergeCategories(local, remote, lastSync, categoryIdMap);
    if (cancelled(cancelFlag))
        return;
    CopyOrigins copies = local.copyMarks().origins().joinedWith(remote.copyMarks().origins());
    const bool againstBase =
        (ancestry == Ancestry::LastBase || ancestry == Ancestry::EarlierBase) && !localOlder && !remoteOlder;
    const UncountedWrites uncounted =
        againstBase && !otherWallet && localShown && !descent.sharedWriter && evidence && !lastSync.wasCreated()
            ? writerUnchecked(evidence->writer, remoteMarks, localMarks, descent)
            : UncountedWrites::None;
    const bool unchecked = uncounted != UncountedWrites::None;
    // A copied home an older version hides may have set a value back there, as under a shared writer:
    // its save is a change, and both versions are kept under the warning below.
    resaved.cards.countAsChange = descent.sharedWriter || uncounted == UncountedWrites::OlderVersion ||
                                  uncounted == UncountedWrites::MarksBegunSince;
    const bool addsOwnCards = unchecked && holdsCardsOnlyHere(local, remote, lastSync);
    // A card only the copy holds can be one deleted here that a copied home still held.
    const bool takesCopysCards = uncounted == UncountedWrites::OlderVersion &&
                                 holdsCardsOnlyHere(remote, local, lastSync) &&
                                 copiedHomeMayHaveWritten(remoteMarks, localMarks, descent, evidence->writer);
    // Written under an id this computer left, or one taken in place of its own, the copy's new cards can
    // be its own, deleted here.
    const bool formerWriterAdds = againstBase && !otherWallet && localShown && !descent.sharedWriter && evidence &&
                                  !lastSync.wasCreated() &&
                                  (formerWriterWrote(remoteMarks, localMarks, descent, evidence->writer) ||
                                   freshWriterWrote(remoteMarks, localMarks, descent)) &&
                                  holdsCardsOnlyHere(remote, local, lastSync);
    const CardIds deletedByCopy = unchecked ? deletedThere(local, remote, lastSync) : CardIds();
    const std::optional<SidesBefore> sidesBefore =
        descent.newerStateNotKept || sharedPastUnkept
            ? std::optional(SidesBefore{cardIdsOf(local.cardIndex()), cardIdsOf(remote.cardIndex()),
                                        cardIdsOf(lastSync.cardIndex())})
            : std::nullopt;
    // A base in force that lacks cards both sides hold apart, where no warning above covers them.
    const bool baseInForce = !(otherWallet || !localShown || missedOurUpload || localOlder || remoteOlder) &&
                             !lastSync.wasCreated() && ancestry != Ancestry::RebuiltBase;
    const CardIds apartFromBase = baseInForce && !descent.sharedWriter && !descent.newerStateNotKept && !unchecked
                                      ? heldApartFromBase(local, remote, lastSync)
                                      : CardIds();
    const CardIds localIdsBefore = apartFromBase.empty() ? CardIds() : cardIdsOf(local.cardIndex());
    const CardIds remoteIdsBefore = apartFromBase.empty() ? CardIds() : cardIdsOf(remote.cardIndex());
    const CardIds deletedHere = deletedHereHeldThere(local, remote, lastSync);
    const bool keptTwice = mergeCards(local, remote, lastSync, log, afterCommit, categoryIdMap, copies, resaved.cards);
    tellSetBackPastDeletion(backInEarlierVersion(deletedHere, local, lastSync), local, remote, afterCommit);
    if (!apartFromBase.empty() && keptTwiceOf(apartFromBase, copies, localIdsBefore, remoteIdsBefore))
        log.logMergedPastUnkeptState(remote.getLocationPath().c_str(), copyChanged);
    const bool pastNewerState = descent.newerStateNotKept && (keptTwice || sidesBefore->broughtBack(local) ||
                                                              sidesBefore->changedACardBothHeld({&local, &remote}));
    if (pastNewerState && ancestry == Ancestry::EarlierBase)
        log.logEarlierBasePastNewerState(remote.getLocationPath().c_str());
    else if (pastNewerState && ancestry == Ancestry::OtherLinkBase)
        log.logOtherLinkBasePastNewerState(remote.getLocationPath().c_str());
    else if (pastNewerState)
        log.logMergedPastNewerState(remote.getLocationPath().c_str());
    if (handMadePair ? keptTwice || sidesBefore->copyHeldMore() || sidesBefore->changedACardBothHeld({&local})
                     : sharedPastUnkept && (keptTwice || sidesBefore->local != sidesBefore->remote ||
                                            sidesBefore->changedACardBothHeld({&local, &remote})))
        log.logFirstSyncSharedPast(remote.getLocationPath().c_str());
    // A copied home may have deleted a card after it took this side's change of it, which keeps it.
    const bool keepsDeleted = holdsAnyOf(local, deletedByCopy);
    const bool uncheckedWarned = unchecked && (keptTwice || addsOwnCards || keepsDeleted || takesCopysCards);
    // Said once the merge shows whether every change was kept once.
    // Under a shared writer, deletions made here since the copy was made may not be applied: the
    // warning above says so instead. So too where a copied folder may have written out of sight.
    // Not where the state both had then is not the newest both hold: the warning above says so.
    const bool mayHoldCopiedPast = descent.sharedWriter || uncheckedWarned || formerWriterAdds;
    if (ancestry == Ancestry::EarlierBase && !mayHoldCopiedPast && !pastNewerState)
        log.logMergedAgainstEarlierBase(remote.getLocationPath().c_str(), keptTwice);
    if (ancestry == Ancestry::OtherLinkBase && !mayHoldCopiedPast && !pastNewerState)
        log.logMergedAgainstOtherLinkBase(remote.getLocationPath().c_str(), keptTwice);
    if (ancestry == Ancestry::RebuiltBase)
        log.logMergedAgainstRebuiltWrite(remote.getLocationPath().c_str(), keptTwice);
    if (uncheckedWarned)
        log.logWriterUnchecked(remote.getLocationPath().c_str(), keptTwice, addsOwnCards, keepsDeleted, takesCopysCards,
                               uncounted == UncountedWrites::PastTheMarks ||
                                   uncounted == UncountedWrites::MarksBegunSince);
    if (formerWriterAdds)
        log.logFormerWriterAdded(remote.getLocationPath().c_str());
    if (cancelled(cancelFlag))
        return;
    restoreShortcutSources(local, remote, lastSync);
    restoreMissingCategories(local, remote, lastSync, localBefore, remoteBefore);
    if (cancelled(cancelFlag))
        return;
    reconcileKeyRings(local, remote, lastSync, afterCommit, keeper, agreedPasswordKey);
    // The other wallet's own computer then meets this wallet there, and is asked before it takes
    // anything from it. A wallet merged into the location's here leaves the location's file the
    // wallet every other computer knows.
    if (keeper == Keeper::Local)
        remote.takeCreationStamp(settingsOf(local));
    refuseDamagingMerge(local, remote, localSide, key.get());
    RemoteIdentity remoteIdentity = RemoteIdentity::of(remote);
    remoteIdentity.noteLocal(local);

    result = MergeResult{false, false, false};
    // One commit per file, the local wallet's first: a stop between them leaves both whole, and
    // the record below, kept only once the pair is, still names the wallet the copy was made with.
    // Both files take the write's mark: the copy whatever it held, so that a file put there from
    // elsewhere (or by a version that keeps none) can be shown to descend from it next time, and the
    // local wallet unless it is exactly as the last sync left it, so that a local wallet put back
    // from a backup or copied from elsewhere is known for what it is.
    const bool baseProven = !otherWallet && localShown && !missedOurUpload;
    const bool localHoldsEvidence = !otherWallet && evidence && evidence->knowsLocal &&
                                    evidence->localDescends(localMarks) && !remote.hasWritersWithoutMarks();
    CopyWrite write =
        copyWriteOfMerge(lastSync, remote.copyMarks(), baseProven ? descent.known : WriterCounts(),
                         localHoldsEvidence ? &*evidence : nullptr, descent.sharedWriter ? evidence->writer : 0);
    write.origins = copies;
    // The copy holds what the local wallet holds from its other files from now on, and the local
    // wallet what the copy carries.
    write.carried = localMarks.carriedOnward();
    write.alike = localMarks.alike();
    // A writer id taken in place of a shared one is told to the computer that keeps the old one, by
    // every later write of either file.
    const FreshWriters fresh = localMarks.fresh().with(write.writer, lastSync.writerLeft());
    write.fresh = fresh;
    // A copy changed since its newest write takes a mark of its own, so that what descends from the
    // change is told from what descends from that write alone.
    const bool markRemoteAlone = (remote.copyMarks().empty() && !remote.hasWritersWithoutMarks()) || copyChanged;
    remote.markNextCommit(write, markRemoteAlone);
    const uint64_t otherLinkState = otherLinkStateLocalHolds(lastSync, localMarks, local.getCommitCount());
    const bool localAsLeft = evidence && evidence->knowsLocal && localMarks.newest() == evidence->localMark &&
                             local.getCommitCount() == evidence->counts[0] && !descent.sharedWriter;
    CopyWrite localWrite = lastSync.localWrite(localMarks, write.mark);
    localWrite.origins = copies;
    // The local wallet takes the copy as read: it holds that copy's state from now on, and so every
    // earlier write the copy's marks show it descends from.
    localWrite.taken = remoteMarks.newest();
    localWrite.carried = remoteMarks.carriedWhenTaken();
    localWrite.alike = remoteMarks.alike();
    localWrite.fresh = remoteMarks.fresh().joinedWith(fresh);
    // Where the merge takes nothing into the copy as read, and no writer without marks changed it since
    // its newest write, the local wallet holds that write's very cards from now on.
    if (!copyChanged && keptAsRead(remote, remoteIdsRead, remoteBefore))
        localWrite.sameCardsAs = remoteMarks.newest();
    local.markNextCommit(localWrite, !localAsLeft);
    if (!otherWallet) {
        local.keepStoredDigests();
        remote.keepStoredDigests();
    }
    // The merge is kept as a base before either wallet takes it (and the copy as read before it),
    // so that a stop after the location's commit leaves the state both then hold behind; the
    // evidence of the commits as they came follows in the base's last commit. With the local wallet
    // as the last sync left it and the copy the one it names, there is nothing new on either side:
    // a run with nothing to merge writes no base.
    if (readNewCopy)
        lastSync.commitReadCopy(readCounts[0], readCounts[1], localMarks.after(localWrite));
    if (!localAsLeft || readNewCopy || copyChanged)
        lastSync.commitMerge(localMarks.after(localWrite), remote.copyMarks().after(write), readCounts[0],
                             readCounts[1]);
    afterCommit.beforeCommit();
    if (local.close(true)) {
        log.logWalletChangedBySync(local.getDisplayName().c_str());
        result.anyChanged = result.localChanged = true;
    }
    afterCommit.committed(local);
    // The merge took nothing into a local wallet that holds the other location's state card for
    // card: the copy's write holds that state too.
    if (!result.localChanged && otherLinkState) {
        write.alike = write.alike.with(write.mark, otherLinkState);
        remote.markNextCommit(write, markRemoteAlone);
    }
    if (remote.close(true)) {
        log.logWalletChangedBySync(remote.getDisplayName().c_str());
        result.anyChanged = result.remoteChanged = true;
    }
    afterCommit.committed(remote);
    const bool wroteRemote = result.remoteChanged || remote.wroteFile();
    if (readNewCopy)
        lastSync.keepReadCopy(wroteRemote);
    qaLog.logFinalCommitCounts(local.getCommitCount(), remote.getCommitCount());
    lastSync.noteCopy(remote.copyMarks(), wroteRemote);
    lastSync.noteLocal(local.copyMarks());
    if (!otherWallet)
        lastSync.noteDigests(digestsAfterSync(local, remote, resaved, recordedDigests));
    lastSync.setCommitCounts(local.getCommitCount(), remote.getCommitCount());
    lastSync.close(true);
    recordRemote(lastSync, remote, remoteIdentity);
}

} // namespace

bool syncWallets(WalletView& local, WalletView& remote, LastSyncView& lastSync, AttachedFileManager& files,
                 uint32_t direction, Log& log, BaseQALog& qaLog, bool& anyChanged, const std::atomic<bool>* cancelFlag,
                 MessageBoxes* messageBoxes)
{
    const AttachedFilesHandedOn handedOn(files, {&local, &remote, &lastSync});
    local.setCancelFlag(cancelFlag);
    remote.setCancelFlag(cancelFlag);
    local.setLog(&log);
    remote.setLog(&log);
    lastSync.setLog(&log);
    if (direction == kSyncNothing) {
        anyChanged = false;
        return true;
    }
    MergeResult result;
    auto closeAll = [&] {
        local.close(false);
        remote.close(false);
        lastSync.close(false);
        result = MergeResult{false, false, false};
        anyChanged = false;
    };
    try {
        if (!remote.checkValuesAgree()) {
            log.logFoundDifferentKestrinVersionOnDevice();
            return false;
        }
        anyChanged = true;
        if (direction == kSyncLocalOverwritesRemote) {
            copyWalletOneWay(local, remote, lastSync, qaLog, cancelFlag, true);
            return true;
        }
        if (direction == kSyncRemoteOverwritesLocal) {
            copyWalletOneWay(remote, local, lastSync, qaLog, cancelFlag, false);
            return true;
        }
        mergeTwoWay(local, remote, lastSync, log, qaLog, cancelFlag, messageBoxes, result);
        anyChanged = result.anyChanged;
        if (!anyChanged)
            log.logNeitherSideChangedBySync();
        return true;
    } catch (const CancelledSyncException&) {
        closeAll();
    } catch (const SyncException& exception) {
        closeAll();
        log.logException(exception);
    } catch (...) {
        closeAll();
        log.logUnexpectedCppException();
    }
    return false;
}

} // namespace Sync
