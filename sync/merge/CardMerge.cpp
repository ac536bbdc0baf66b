#include "sync/merge/CardMerge.h"

#include "base/NoCaseCompare.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/log/HeldLogLines.h"
#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/merge/ConflictCopies.h"
#include "sync/views/WalletView.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace Sync {

namespace {

using DBWallet::DDCardRec;

bool hashesEqual(const BufferedCard& a, const BufferedCard& b)
{
    uint8_t x[16], y[16];
    a.getProtectedHash(x);
    b.getProtectedHash(y);
    return std::memcmp(x, y, sizeof x) == 0;
}

// Names sort by wide-character value over their common length, then the shorter first.
bool sortsFirst(const std::wstring& a, const std::wstring& b)
{
    const size_t common = std::min(a.size(), b.size());
    const int order = a.compare(0, common, b, 0, common);
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

// A card's category and its name as the case-blind comparison sees it (A-Z folded, up to a NUL).
using NameKey = std::pair<int64_t, std::wstring>;

NameKey nameKey(int64_t categoryId, const std::wstring& name)
{
    std::wstring folded(name.c_str());
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(foldAsciiCase(static_cast<uint32_t>(c)));
    return {categoryId, folded};
}

// The picture's and the attachment's ids of the attached file manager (0: none).
using FileIds = std::array<uint16_t, 2>;
constexpr uint16_t kFileFields[2] = {BufferedCard::PICTURE_ID, BufferedCard::ATTACHMENT_ID};

FileIds fileIdsOf(const BufferedCard& card)
{
    return {card.findField(kFileFields[0]) ? card.ShortFieldValue(kFileFields[0]) : uint16_t(0),
            card.findField(kFileFields[1]) ? card.ShortFieldValue(kFileFields[1]) : uint16_t(0)};
}

// A card the merge deleted from `from`, as `deletedIn` deleted it: named once `from` kept that.
void tellDeleted(HeldLogLines& afterCommit, WalletView& from, WalletView& deletedIn, const BufferedCard& card)
{
    afterCommit.afterCommitOf({&from}, [card = card.reference(true), from = from.getDisplayName(),
                                        there = deletedIn.getDisplayName()](BaseLog& log) {
        log.logCardDeletedBySync(card.c_str(), from.c_str(), there.c_str());
    });
}

// The files the side's card had when it was read and no longer has (removed or replaced on the
// other side): named once the side kept that.
void tellRemovedFiles(HeldLogLines& afterCommit, WalletView& side, WalletView& other, const BufferedCard& card,
                      const FileIds& before)
{
    const FileIds after = fileIdsOf(card);
    for (size_t slot = 0; slot < before.size(); ++slot) {
        if (before[slot] == 0 || after[slot] == before[slot])
            continue;
        const bool isPicture = kFileFields[slot] == BufferedCard::PICTURE_ID;
        const AttachedFileManager* files = side.attachedFiles();
        afterCommit.afterCommitOf({&side}, [isPicture, file = files ? files->getEntry(before[slot]).name : L"",
                                            card = card.reference(), from = side.getDisplayName(),
                                            there = other.getDisplayName()](BaseLog& log) {
            log.logFileRemovedBySync(isPicture, file.c_str(), card.c_str(), from.c_str(), there.c_str());
        });
    }
}

// What the check before the merge did with a listed copy, named once the wallets kept it.
void tellVerdict(const CopyVerdict& verdict, WalletView& local, WalletView& remote, HeldLogLines& afterCommit)
{
    WalletView& side = verdict.inLocal ? local : remote;
    WalletView& origin = verdict.inLocal ? remote : local;
    const std::wstring from = side.getDisplayName(), there = origin.getDisplayName();
    switch (verdict.kind) {
    case CopyVerdict::Superseded:
        afterCommit.afterCommitOf({&side}, [copy = verdict.copy, from, there](BaseLog& log) {
            log.logCopySuperseded(copy.c_str(), from.c_str(), there.c_str());
        });
        break;
    case CopyVerdict::Twin:
        afterCommit.afterCommitOf({&side}, [copy = verdict.copy, from, twin = verdict.twin](BaseLog& log) {
            log.logCopyTwinRemoved(copy.c_str(), from.c_str(), twin.c_str());
        });
        break;
    case CopyVerdict::KeptAsCard:
        afterCommit.afterCommitOf({&local, &remote}, [copy = verdict.copy, there](BaseLog& log) {
            log.logCopyKeptAsCard(copy.c_str(), there.c_str());
        });
        break;
    }
}

// A conflict copy another computer made, new to `here` (listed, or holding the base's version of a
// card of its name whole, where a version that keeps no list carried it): the source it copies, when
// `here` changed since the last sync a value of that source which the copy still holds as the base
// has it (a field, the protected part, a file). The copy is of another version than the base's (else
// the drop rule judged it), so it is a card of its own, and brings that value back beside the change.
struct CopyHoldingReplaced {
    int64_t copyId = 0, sourceId = 0;
    WalletView* here = nullptr;
};

// A field as the comparison of cards sees it: a display flag of 0 is none.
const uint16_t* valueOf(const BufferedCard& card, uint16_t id)
{
    const uint16_t* field = card.findField(id);
    const bool flag = id == DDCardRec::DISPLAY_FLAGS || id == DDCardRec::FLEXIBLE_VIEW;
    return field && flag && card.ShortFieldValue(id) == 0 ? nullptr : field;
}

// Whether two cards hold the same values but for their names and ids (each field, the protected
// part, each file).
bool sameButName(const BufferedCard& one, const BufferedCard& other)
{
    if (!hashesEqual(one, other))
        return false;
    for (const BufferedCard* card : {&one, &other})
        for (const uint16_t id : card->listSyncedFields(!one.isEncrypted() && !other.isEncrypted())) {
            if (id == DDCardRec::NAME || id == DDCardRec::CARD_ID)
                continue;
            const uint16_t *mine = valueOf(one, id), *theirs = valueOf(other, id);
            if (!mine != !theirs || (mine && !BufferedCard::fieldsEqual(mine, theirs)))
                return false;
        }
    return true;
}

// The base's cards by name: where the card a copy no list names was kept beside is looked for.
using CardsByName = std::multimap<std::wstring, int64_t>;

CardsByName cardsByName(WalletView& lastSync)
{
    CardsByName byName;
    for (const auto& [id, info] : lastSync.cardIndex())
        byName.emplace(info.name, id);
    return byName;
}

// The base's cards that `here` holds under this name, or under the name the same-name pass numbered.
std::vector<int64_t> namedAs(const std::wstring& name, const CardsByName& baseNames, const CardIds& hereIds)
{
    std::vector<std::wstring> names{name};
    const size_t space = name.rfind(L' ');
    if (space != std::wstring::npos && numberedName(name, name.substr(0, space)))
        names.push_back(name.substr(0, space));
    std::vector<int64_t> ids;
    for (const std::wstring& each : names)
        for (auto [at, end] = baseNames.equal_range(each); at != end; ++at)
            if (holdsCard(hereIds, at->second))
                ids.push_back(at->second);
    return ids;
}

// A card no list names as a copy, new to `here`, that holds the whole of the base's version of a card
// of its name (or of the name it numbers) that `here` holds: a version another computer kept beside
// it, whose entry a version that keeps no list of copies left out of the file. That card's id, or 0.
int64_t unlistedVersionOf(const BufferedCard& copy, const std::vector<int64_t>& named, WalletView& lastSync)
{
    for (const int64_t id : named) {
        BufferedCard base;
        loadBaseCard(lastSync, id, base);
        if (sameButName(copy, base))
            return id;
    }
    return 0;
}

std::optional<CopyHoldingReplaced> copyHoldingReplaced(int64_t copyId, WalletView& from, WalletView& here,
                                                       WalletView& lastSync, const CopyOrigins& copies,
                                                       const CardIds& baseIds, const CardIds& hereIds,
                                                       std::optional<CardsByName>& baseNames)
{
    if (holdsCard(baseIds, copyId))
        return std::nullopt;
    const CopyOrigin* origin = copies.find(copyId);
    const auto indexed = from.cardIndex().find(copyId);
    if (!origin && !baseNames)
        baseNames = cardsByName(lastSync);
    const std::vector<int64_t> named = origin || indexed == from.cardIndex().end()
                                           ? std::vector<int64_t>()
                                           : namedAs(indexed->second.name, *baseNames, hereIds);
    if (!origin && named.empty())
        return std::nullopt;
    BufferedCard copy, base, mine;
    from.getCard(copyId, copy);
    const int64_t sourceId = origin ? origin->sourceId : unlistedVersionOf(copy, named, lastSync);
    if (!sourceId || !holdsCard(baseIds, sourceId) || !holdsCard(hereIds, sourceId))
        return std::nullopt;
    loadBaseCard(lastSync, sourceId, base);
    here.getCard(sourceId, mine);
    // A base read decrypted holds the protected fields too; else their checksum stands for them.
    bool replaced = !hashesEqual(mine, base) && hashesEqual(copy, base);
    for (const uint16_t field : base.listSyncedFields(!base.isEncrypted())) {
        const uint16_t* inBase = base.findField(field);
        const uint16_t* inCopy = copy.findField(field);
        const uint16_t* inMine = mine.findField(field);
        replaced = replaced || (inCopy && BufferedCard::fieldsEqual(inCopy, inBase) &&
                                (!inMine || !BufferedCard::fieldsEqual(inMine, inBase)));
    }
    if (!replaced)
        return std::nullopt;
    return CopyHoldingReplaced{copyId, sourceId, &here};
}

} // namespace

bool sameStoredCard(WalletView& side, WalletView& other, int64_t id)
{
    const DDCardRec* full = side.unchangedStoredRecord(id);
    const DDCardRec* kept = full ? other.unchangedStoredRecord(id) : nullptr;
    if (!kept)
        return false;
    const uint32_t length = kept->GetLength();
    if (length > full->GetLength())
        return false;
    if (length < full->GetLength()) {
        const uint32_t delimiter = kept->FindField(DDCardRec::DELIMITER);
        if (delimiter == 0 || delimiter != length - 1 ||
            !(kept->GetRecord()[delimiter] & DBWallet::DDRecord::DELIMITER_OPAQUE))
            return false;
    }
    if (kept->GetFieldPtr(DDCardRec::PICTURE_SECTION) || kept->GetFieldPtr(DDCardRec::ATTACHMENT_SECTION))
        return false;
    return std::memcmp(full->GetRecord() + 1, kept->GetRecord() + 1, (length - 1) * sizeof(uint16_t)) == 0;
}

void loadBaseCard(WalletView& lastSync, int64_t id, BufferedCard& card)
{
    if (lastSync.hasBufferedCard(id))
        lastSync.getCard(id, card);
    else
        lastSync.getCardIfPresent(id, card);
}

// Whether the card is as the base has it, but for the number the same-name pass gave a copy's source
// ("Visa 2" for "Visa"), which is the sync's, no user's: a deletion on the other side takes it.
bool unchangedButForNumber(int64_t id, const BufferedCard& card, const BufferedCard& base, const ConflictCopies& copies)
{
    if (BufferedCard::cardsEqual(base, card))
        return true;
    if (!base.findField(DDCardRec::NAME) || !copies.numberedBySync(id, card.getName(), base.getName()))
        return false;
    BufferedCard named(card, true, false);
    if (const uint32_t code = named.SetCharField(DDCardRec::NAME, base.getName().c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
    return BufferedCard::cardsEqual(base, named);
}

void applyOneSidedCard(int64_t id, WalletView& from, WalletView& to, WalletView& lastSync, const CardIds& baseIds,
                       const CategoryIdMap& categoryIdMap, HeldLogLines& afterCommit, const ConflictCopies& copies,
                       bool savedSince)
{
    BufferedCard card;
    from.getCard(id, card);
    if (holdsCard(baseIds, id) && !savedSince) {
        // The other side deleted it since the last sync.
        BufferedCard base;
        loadBaseCard(lastSync, id, base);
        if (unchangedButForNumber(id, card, base, copies)) {
            bool keepShortcut = false;
            const int64_t source = static_cast<int64_t>(card.GetShortcutSourceId());
            if (source != 0 && !to.cardExists(source) && from.hasBufferedCard(source)) {
                BufferedCard baseSource, fromSource;
                lastSync.getCardIfPresent(source, baseSource);
                from.getCard(source, fromSource);
                keepShortcut = !BufferedCard::cardsEqual(baseSource, fromSource);
            }
            if (!keepShortcut) {
                from.removeCard(id);
                lastSync.removeCard(id);
                tellDeleted(afterCommit, from, to, card);
                return;
            }
        }
    }
    if (const auto mapped = categoryIdMap.find(card.getCategoryId()); mapped != categoryIdMap.end())
        card.setCategoryId(mapped->second);
    to.addCard(card);
    lastSync.addCard(card);
}

bool copyMissingFields(BufferedCard& x, BufferedCard& y, bool carriesFiles, const BufferedCard& base,
                       const std::vector<uint16_t>& fieldsOfX, bool xMaySetBack)
{
    bool keepBoth = false;
    for (const uint16_t field : fieldsOfX) {
        if (y.findField(field) || !x.findField(field))
            continue;
        const uint16_t* inBase = base.findField(field);
        if (!inBase) {
            // Added on x's side.
            y.setFieldFrom(x.findField(field));
            continue;
        }
        if (field == BufferedCard::PICTURE_ID || field == BufferedCard::ATTACHMENT_ID) {
            if (!carriesFiles)
                continue;
            if (base.ShortFieldValue(field) != x.ShortFieldValue(field))
                y.setFieldFrom(x.findField(field));
            else if (xMaySetBack)
                keepBoth = true;
            else
                x.deleteField(field);
            continue;
        }
        // y deleted it: the deletion is carried over only when x left the field as it was; a change
        // since the last sync wins over the deletion.
        if (!BufferedCard::fieldsEqual(x.findField(field), inBase))
            y.setFieldFrom(x.findField(field));
        else if (xMaySetBack)
            keepBoth = true;
        else
            x.deleteField(field);
    }
    return keepBoth;
}

namespace {

// A version kept beside the other keeps its own name where it took a number the same-name pass gave
// the other side's: no user's rename, and the pass meets the version under its name again. A name a
// user gave that merely ends in a number ("Visa 2025") is a rename, taken as any other.
void keepOwnName(WalletView& side, int64_t id, BufferedCard& card, const BufferedCard& base,
                 const ConflictCopies& copies)
{
    BufferedCard own;
    side.getCard(id, own);
    const std::wstring name = card.getName(), ownName = own.getName();
    if (name == ownName || !copies.numberedBySync(id, name, base.getName()))
        return;
    if (const uint32_t code = card.SetCharField(DDCardRec::NAME, ownName.c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
}

namespace {

// Whether the local wallet's card `copy` holds all of `version` but its name (which the same-name pass
// may have numbered): its picture and attachment too, which the version's digest leaves out, and no
// value a user gave the copy since.
bool holdsWholeVersion(WalletView& local, int64_t copy, const BufferedCard& version)
{
    BufferedCard held;
    local.getCard(copy, held);
    if (const uint32_t code = held.SetCharField(DDCardRec::NAME, version.getName().c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
    return BufferedCard::cardsEqual(held, version);
}

} // namespace

// A copy of the remote's version that the local wallet holds already, and that stays in this merge (the
// remote holds it too, or the base does not, so that no side deleted it): 0 when there is none. The same
// version can come twice, by two locations' files that a computer syncing both wrote alike.
int64_t heldCopyOfVersion(WalletView& local, WalletView& remote, WalletView& lastSync, int64_t source,
                          const BufferedCard& remoteVersion, const ConflictCopies& copies)
{
    for (const int64_t copy : copies.copiesOfVersion(source, remoteVersion.versionDigest()))
        if (local.cardExists(copy) && (remote.cardExists(copy) || !lastSync.cardExists(copy)) &&
            holdsWholeVersion(local, copy, remoteVersion))
            return copy;
    return 0;
}

// Whether `holder` keeps `version` of the card `source` already as a copy beside a version of its own,
// which the other side and the base lack: a merge there kept both versions, so that side's card is no
// change over what `holder` holds, whatever the base (an older base than that merge's can hold the
// other version, set back since, and would take this one over it, the copy then alike and removed).
bool versionHeldAsCopy(WalletView& holder, WalletView& other, WalletView& lastSync, int64_t source,
                       const BufferedCard& version, const ConflictCopies& copies)
{
    for (const int64_t copy : copies.copiesOfVersion(source, version.versionDigest()))
        if (holder.cardExists(copy) && !other.cardExists(copy) && !lastSync.cardExists(copy) &&
            holdsWholeVersion(holder, copy, version))
            return true;
    return false;
}

} // namespace

void keepBothCards(WalletView& local, WalletView& remote, WalletView& lastSync, BufferedCard& a, BufferedCard& b,
                   ConflictCopies& copies, bool againstBase)
{
    const int64_t source = b.getCardId();
    // The copy is recorded as the version the remote read: the one its side of origin holds.
    BufferedCard version;
    remote.getCard(source, version);
    // Kept once: the copy already held goes to the remote as a card it lacks, and the source is
    // this side's version on both.
    if (heldCopyOfVersion(local, remote, lastSync, source, version, copies) == 0) {
        b.assignNewId();
        copies.madeCopy(b.getCardId(), source, version, againstBase);
        remote.addCard(b);
        local.addCard(b);
    }
    remote.addCard(a);
    local.addCard(a);
}

void carrySave(int64_t id, WalletView& local, WalletView& remote, const BufferedCard& a, const BufferedCard& b,
               const ResavedCards& resaved)
{
    if (holdsCard(resaved.local, id)) {
        remote.addCard(a);
        remote.rewriteCard(id);
    } else if (holdsCard(resaved.remote, id)) {
        local.addCard(b);
        local.rewriteCard(id);
    }
}

// A value changed differently on both sides keeps both versions, each with its own side's value;
// what one side alone changed goes into both, so that neither version brings back a value that
// side replaced.
// Answers whether such a value makes the card one of two versions.
bool mergeChangedFields(int64_t id, BufferedCard& a, BufferedCard& b, const BufferedCard& base,
                        const std::vector<uint16_t>& fieldsOfA, ConflictCopies& copies, bool resavedA, bool resavedB)
{
    bool keepBoth = false;
    for (const uint16_t field : fieldsOfA) {
        const uint16_t* valueA = a.findField(field);
        const uint16_t* valueB = b.findField(field);
        if (!valueA || !valueB || BufferedCard::fieldsEqual(valueA, valueB))
            continue;
        const uint16_t* inBase = base.findField(field);
        // The number the same-name pass gave a copy's source is no edit: a rename on the other side
        // is taken over it, and so is the same rename there (both sides renamed the card alike, and
        // the pass numbered it on one of them beside the copy): one name, which the pass meets again.
        const bool isName = field == DDCardRec::NAME;
        const bool numberedA = isName && (copies.numberedBySync(id, a.getName(), base.getName()) ||
                                          copies.numberedBySync(id, a.getName(), b.getName()));
        const bool numberedB = isName && (copies.numberedBySync(id, b.getName(), base.getName()) ||
                                          copies.numberedBySync(id, b.getName(), a.getName()));
        if (inBase) {
            if (numberedA && BufferedCard::fieldsEqual(valueB, inBase))
                copies.noteHeldNumbered(id, a.getName());
            if ((BufferedCard::fieldsEqual(valueA, inBase) && !resavedA) || numberedA)
                a.setFieldFrom(valueB);
            else if ((BufferedCard::fieldsEqual(valueB, inBase) && !resavedB) || numberedB)
                b.setFieldFrom(valueA);
            else
                keepBoth = true;
        } else if ((field & 0x0FFC) > 0x13) {
            if (hashesEqual(a, base) && !resavedA)
                a.setFieldFrom(valueB);
            else if (hashesEqual(b, base) && !resavedB)
                b.setFieldFrom(valueA);
            else
                keepBoth = true;
        } else {
            keepBoth = true;
        }
    }
    return keepBoth;
}

void resolveCardConflict(int64_t id, WalletView& local, WalletView& remote, WalletView& lastSync,
                         ConflictCopies& copies, HeldLogLines& afterCommit, const ResavedCards& resaved)
{
    const bool resavedA = resaved.countAsChange && holdsCard(resaved.savedLocal, id);
    const bool resavedB = resaved.countAsChange && holdsCard(resaved.savedRemote, id);
    BufferedCard a, b, base;
    local.getCard(id, a);
    remote.getCard(id, b);
    loadBaseCard(lastSync, id, base);
    for (auto [side, other, kept] : {std::tuple{&local, &remote, &b}, std::tuple{&remote, &local, &a}})
        if (versionHeldAsCopy(*other, *side, lastSync, id, side == &local ? a : b, copies)) {
            lastSync.addCard(*kept);
            side->addCard(*kept);
            return;
        }
    const bool againstBase = base.findField(BufferedCard::CARD_ID) != nullptr;
    const FileIds filesOfA = fileIdsOf(a), filesOfB = fileIdsOf(b);
    if (a.IsShortcut() != b.IsShortcut())
        throw SyncException(IDS_SYNCEXCEPTION_CANTMERGECARDSANDSHORTCUTS, a.reference(true).c_str(),
                            b.reference().c_str());
    const bool plain = !a.isEncrypted() && !b.isEncrypted();
    const std::vector<uint16_t> fieldsOfA = a.listSyncedFields(plain);
    const std::vector<uint16_t> fieldsOfB = b.listSyncedFields(plain);

    // A value changed differently on both sides keeps both versions (mergeChangedFields).
    bool keepBoth = mergeChangedFields(id, a, b, base, fieldsOfA, copies, resavedA, resavedB);
    keepBoth |= copyMissingFields(a, b, remote.keepsFileSections(), base, fieldsOfA, resavedA);
    keepBoth |= copyMissingFields(b, a, local.keepsFileSections(), base, fieldsOfB, resavedB);

    if (plain) {
        a.updateProtectedHash();
        b.updateProtectedHash();
    } else if (!hashesEqual(a, b)) {
        if (hashesEqual(a, base) && !resavedA) {
            a.copyProtectedPart(b);
        } else if (hashesEqual(b, base) && !resavedB) {
            b.copyProtectedPart(a);
        } else {
            keepBoth = true;
        }
    }
    // A source set back for a copy that took its changes lost no file there: the copy holds it.
    if (!copies.setBack(id)) {
        tellRemovedFiles(afterCommit, local, remote, a, filesOfA);
        tellRemovedFiles(afterCommit, remote, local, b, filesOfB);
    }
    if (keepBoth) {
        keepOwnName(local, id, a, base, copies);
        keepOwnName(remote, id, b, base, copies);
        keepBothCards(local, remote, lastSync, a, b, copies, againstBase);
        return;
    }
    lastSync.addCard(a);
    local.addCard(a);
    remote.addCard(b);
}

void remapCardCategories(WalletView& side, const CategoryIdMap& categoryIdMap)
{
    if (categoryIdMap.empty())
        return;
    const CardIndex index = side.cardIndex();
    for (const auto& [id, info] : index) {
        const auto mapped = categoryIdMap.find(info.categoryId);
        if (mapped == categoryIdMap.end())
            continue;
        BufferedCard card;
        side.getCard(id, card);
        card.setCategoryId(mapped->second);
        side.addCard(card);
    }
}

namespace {

// A card numbered under the name of `key` by an earlier merge ("Visa 2" for "Visa") that holds all
// that card `id` holds but the name: 0 when none does. Only a card the copy list names can have been
// numbered by a merge; one a user made and named so is a card of its own, whatever it holds.
int64_t numberedTwinOf(WalletView& local, WalletView& remote, int64_t id, const NameKey& key,
                       const std::map<NameKey, std::vector<int64_t>>& sameName, const std::set<int64_t>& gone,
                       const ConflictCopies& copies)
{
    const std::wstring prefix = key.second + L' ';
    for (auto group = sameName.lower_bound({key.first, prefix});
         group != sameName.end() && group->first.first == key.first && group->first.second.starts_with(prefix);
         ++group) {
        if (!numberedName(group->first.second, key.second))
            continue;
        for (const int64_t other : group->second) {
            if (other == id || gone.count(other) || !copies.listed(other) || !local.cardIndex().count(other) ||
                nameKey(key.first, local.cardIndex().at(other).name) != group->first)
                continue;
            BufferedCard card, numbered;
            local.getCard(id, card);
            remote.getCard(other, numbered);
            if (const uint32_t code = card.SetCharField(DDCardRec::NAME, numbered.getName().c_str()))
                throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
            if (BufferedCard::cardsEqual(card, numbered))
                return other;
        }
    }
    return 0;
}

// The same-name pass's state over the local wallet's cards (resolveDuplicateCardNames).
struct SameNamePass {
    WalletView& local;
    WalletView& remote;
    Log& log;
    ConflictCopies& copies;
    HeldLogLines& afterCommit;
    // Walked in place: a card renamed here is put back under the same id, so the index then holds
    // its new name, and removals wait until the walk ends.
    const CardIndex& index;
    // Only cards of one category and one name (ignoring case) can be pairs: each card meets just
    // those, not every other card. A name once held stays held (the last card of a name keeps it,
    // a renamed card keeps its new one), so the groups also tell which names are taken.
    std::map<NameKey, std::vector<int64_t>> sameName;
    // (removed, kept)
    std::vector<std::pair<int64_t, int64_t>> removals;
    // Versions of a card folded into a numbered card alike: told as kept in both versions.
    std::set<int64_t> folded;
    bool keptTwice = false;
};

// Whether the two cards of one name (in any letter case) are one card in all else.
bool alikeButTheName(WalletView& local, WalletView& remote, int64_t x, int64_t y)
{
    BufferedCard cardX, cardY;
    local.getCard(x, cardX);
    remote.getCard(y, cardY);
    // The names match already (in any letter case); the rest decides whether they are one card.
    if (const uint32_t code = cardY.SetCharField(DDCardRec::NAME, cardX.getName().c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
    return BufferedCard::cardsEqual(cardX, cardY);
}

// A copy the merge made, kept under a name of its own: the line says why neither version was taken.
void logKeptTwiceAs(BaseLog& log, const ConflictCopies::MadeCopy& made, const std::wstring& card,
                    const std::wstring& copy)
{
    if (made.baseUnproven)
        log.logCardKeptPastUnmarkedChangeAs(card.c_str(), copy.c_str());
    else
        log.logCardKeptTwiceAs(made.againstBase, card.c_str(), copy.c_str());
}

// A version of the pair x, y that stands already under a number, folded into it (to be removed and
// told); the id of the version folded, or nothing where neither stands so.
std::optional<int64_t> foldIntoNumberedTwin(SameNamePass& pass, ConflictCopies::MadeCopy* made, int64_t x, int64_t y,
                                            const NameKey& key)
{
    // One of two versions of a card may stand already under a number an earlier merge gave
    // it, whose record one side lost: numbered again, it would be the same card twice.
    int64_t alike = 0, twin = 0;
    for (const int64_t id : {y, x})
        if (made && !twin &&
            (twin = numberedTwinOf(pass.local, pass.remote, id, key, pass.sameName, pass.folded, pass.copies)))
            alike = id;
    if (twin) {
        made->told = true;
        pass.keptTwice = true;
        pass.folded.insert(alike);
        pass.removals.emplace_back(alike, twin);
        logKeptTwiceAs(pass.log, *made, cardReference(pass.index.at(x).name, true),
                       cardReference(pass.index.at(twin).name));
        return alike;
    }
    // Two lines of merges that each kept both versions of a card, in opposite roles: the
    // card's version stands already under the number the other line gave it, as a listed copy
    // of it (or its source). Numbered again, it would be that version twice.
    if (!made)
        for (const int64_t id : {y, x})
            if (const int64_t numbered =
                    numberedTwinOf(pass.local, pass.remote, id, key, pass.sameName, pass.folded, pass.copies);
                numbered && pass.copies.copyAndSource(id, numbered)) {
                alike = id;
                twin = numbered;
                break;
            }
    if (!twin)
        return std::nullopt;
    pass.folded.insert(alike);
    pass.removals.emplace_back(alike, twin);
    pass.afterCommit.afterCommitOf({&pass.local, &pass.remote},
                                   [removed = cardReference(pass.index.at(alike).name, true),
                                    kept = cardReference(pass.index.at(twin).name)](BaseLog& out) {
                                       out.logNumberedVersionRemoved(removed.c_str(), kept.c_str());
                                   });
    return alike;
}

// Two different cards of one name: the older id (x) gets a numbered name on both sides.
void numberOlderCard(SameNamePass& pass, int64_t x, ConflictCopies::MadeCopy* made)
{
    const CardInfo& info = pass.index.at(x);
    std::wstring candidate;
    for (int n = 2;; ++n) {
        candidate = info.name + L" " + std::to_wstring(n);
        if (!pass.sameName.count(nameKey(info.categoryId, candidate)))
            break;
    }
    BufferedCard renamed;
    pass.local.getCard(x, renamed);
    const std::wstring reference = renamed.reference(true);
    // Two versions of one card, or two cards that only share a name.
    if (made) {
        made->told = true;
        if (made->againstBase)
            pass.log.logCardChangedOnBothSides(reference.c_str(), candidate.c_str());
        else if (made->baseUnproven)
            pass.log.logCardKeptPastUnmarkedChange(reference.c_str(), candidate.c_str());
        else
            pass.log.logCardKeptWithoutBase(reference.c_str(), candidate.c_str());
    } else if (!pass.copies.heldNumbered(x, candidate)) {
        pass.log.logCardsOfOneName(reference.c_str(), candidate.c_str());
    }
    for (WalletView* side : {&pass.local, &pass.remote}) {
        side->getCard(x, renamed);
        if (const uint32_t code = renamed.SetCharField(DDCardRec::NAME, candidate.c_str()))
            throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
        side->addCard(renamed);
    }
    pass.sameName[nameKey(info.categoryId, candidate)].push_back(x);
}

// Removes from both sides the cards the pass found twice, their shortcuts led to the card kept.
void removeCardsFoundTwice(SameNamePass& pass)
{
    std::map<int64_t, std::vector<int64_t>> shortcutsTo;
    for (const auto& [id, info] : pass.index)
        if (info.shortcutSourceId != 0)
            shortcutsTo[info.shortcutSourceId].push_back(id);
    // Named as they were before any goes.
    std::map<int64_t, std::wstring> names;
    for (const auto& [removed, kept] : pass.removals)
        for (const int64_t id : {removed, kept})
            names.emplace(id, pass.index.at(id).name);
    for (auto removal = pass.removals.rbegin(); removal != pass.removals.rend(); ++removal) {
        const auto [removed, kept] = *removal;
        if (const auto shortcuts = shortcutsTo.find(removed); shortcuts != shortcutsTo.end()) {
            for (const int64_t id : shortcuts->second) {
                for (WalletView* side : {&pass.local, &pass.remote}) {
                    BufferedCard shortcut;
                    side->getCard(id, shortcut);
                    if (const uint32_t code = shortcut.SetShortcutSourceId(static_cast<uint64_t>(kept)))
                        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code),
                                            L"SetShortcutSourceId");
                    side->addCard(shortcut);
                }
            }
        }
        if (!pass.folded.count(removed))
            pass.afterCommit.afterCommitOf(
                {&pass.local, &pass.remote},
                [removed = cardReference(names.at(removed), true), kept = cardReference(names.at(kept))](BaseLog& log) {
                    log.logSameCardRemoved(removed.c_str(), kept.c_str());
                });
        pass.local.removeCard(removed);
        pass.remote.removeCard(removed);
    }
}

} // namespace

bool resolveDuplicateCardNames(WalletView& local, WalletView& remote, Log& log, ConflictCopies& copies,
                               HeldLogLines& afterCommit)
{
    SameNamePass pass{local, remote, log, copies, afterCommit, local.cardIndex(), {}, {}, {}, false};
    const CardIndex& index = pass.index;
    for (const auto& [id, info] : index)
        pass.sameName[nameKey(info.categoryId, info.name)].push_back(id);
    for (auto x = index.begin(); x != index.end(); ++x) {
        if (pass.folded.count(x->first))
            continue;
        const NameKey key = nameKey(x->second.categoryId, x->second.name);
        const std::vector<int64_t>& group = pass.sameName[key];
        for (auto later = std::upper_bound(group.begin(), group.end(), x->first); later != group.end(); ++later) {
            if (pass.folded.count(*later))
                continue;
            const auto y = index.find(*later);
            if (alikeButTheName(local, remote, x->first, y->first)) {
                if (sortsFirst(x->second.name, y->second.name))
                    pass.removals.emplace_back(x->first, y->first);
                else
                    pass.removals.emplace_back(y->first, x->first);
                continue;
            }
            ConflictCopies::MadeCopy* made = copies.madeOfPair(x->first, y->first);
            if (const std::optional<int64_t> alike = foldIntoNumberedTwin(pass, made, x->first, y->first, key)) {
                if (*alike == x->first)
                    break;
                continue;
            }
            numberOlderCard(pass, x->first, made);
            // Its new name matches no other card.
            break;
        }
    }
    removeCardsFoundTwice(pass);
    return pass.keptTwice;
}

void refreshBase(WalletView& local, WalletView& remote, WalletView& lastSync)
{
    const CardIndex& localIndex = local.cardIndex();
    for (const int64_t id : cardIdsOf(lastSync.cardIndex()))
        if (!localIndex.count(id))
            lastSync.removeCard(id);
    const CardIndex& baseIndex = lastSync.cardIndex();
    for (const auto& [id, info] : localIndex) {
        if (baseIndex.count(id) && sameStoredCard(local, lastSync, id) && sameStoredCard(remote, lastSync, id))
            continue;
        BufferedCard card;
        local.getCard(id, card);
        if (!baseIndex.count(id)) {
            lastSync.addCard(card);
            continue;
        }
        uint32_t type = 0;
        if (card.GetCardType(type) && !remote.acceptsCardType(static_cast<int32_t>(static_cast<int16_t>(type))))
            continue;
        BufferedCard base;
        lastSync.getCard(id, base);
        bool write = !BufferedCard::cardsEqual(base, card);
        if (!write) {
            BufferedCard remoteCard;
            remote.getCard(id, remoteCard);
            write = !BufferedCard::cardsEqual(base, remoteCard);
        }
        if (write)
            lastSync.addCard(card);
    }
}

bool mergeCards(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log, HeldLogLines& afterCommit,
                const CategoryIdMap& categoryIdMap, CopyOrigins& copies, const ResavedCards& resaved,
                const CardIds& baseUnproven)
{
    // The sides as they were before the merge changes them.
    const CardIds localIds = cardIdsOf(local.cardIndex());
    const CardIds remoteIds = cardIdsOf(remote.cardIndex());
    const CardIds baseIds = cardIdsOf(lastSync.cardIndex());
    ConflictCopies conflictCopies(copies);
    conflictCopies.noteBaseUnproven(baseUnproven);
    CardIds dropped;
    for (const CopyVerdict& verdict :
         conflictCopies.dropSuperseded(local, remote, lastSync, localIds, remoteIds, baseIds, resaved.countAsChange)) {
        tellVerdict(verdict, local, remote, afterCommit);
        if (verdict.kind != CopyVerdict::KeptAsCard)
            dropped.push_back(verdict.copyId);
    }
    std::sort(dropped.begin(), dropped.end());
    std::vector<CopyHoldingReplaced> holdingReplaced;
    // Made when a card no list names first needs it.
    std::optional<CardsByName> baseNames;
    for (const auto& [ids, from, here, hereIds] :
         {std::tuple{&remoteIds, &remote, &local, &localIds}, std::tuple{&localIds, &local, &remote, &remoteIds}})
        for (const int64_t id : *ids)
            if (!holdsCard(*hereIds, id) && !holdsCard(dropped, id))
                if (auto found = copyHoldingReplaced(id, *from, *here, lastSync, copies, baseIds, *hereIds, baseNames))
                    holdingReplaced.push_back(*found);
    for (const int64_t id : localIds) {
        if (holdsCard(dropped, id))
            continue;
        if (!holdsCard(remoteIds, id)) {
            applyOneSidedCard(id, local, remote, lastSync, baseIds, categoryIdMap, afterCommit, conflictCopies,
                              (resaved.keptOverDeletion && holdsCard(resaved.savedLocal, id)) ||
                                  holdsCard(resaved.changedSince, id));
            continue;
        }
        if (sameStoredCard(local, remote, id))
            continue;
        BufferedCard a, b;
        local.getCard(id, a);
        remote.getCard(id, b);
        if (!BufferedCard::cardsEqual(a, b))
            resolveCardConflict(id, local, remote, lastSync, conflictCopies, afterCommit, resaved);
        else
            carrySave(id, local, remote, a, b, resaved);
    }
    for (const int64_t id : remoteIds)
        if (!holdsCard(localIds, id) && !holdsCard(dropped, id))
            applyOneSidedCard(id, remote, local, lastSync, baseIds, categoryIdMap, afterCommit, conflictCopies,
                              (resaved.keptOverDeletion && holdsCard(resaved.savedRemote, id)) ||
                                  holdsCard(resaved.changedSince, id));
    remapCardCategories(local, categoryIdMap);
    remapCardCategories(remote, categoryIdMap);
    bool keptTwice = resolveDuplicateCardNames(local, remote, log, conflictCopies, afterCommit);
    // The versions kept whose names did not meet in the same-name pass.
    const CardIndex& merged = local.cardIndex();
    for (const auto& [copyId, made] : conflictCopies.made()) {
        const auto copy = merged.find(copyId), source = merged.find(made.sourceId);
        if (copy == merged.end() || source == merged.end())
            continue;
        keptTwice = true;
        if (!made.told)
            logKeptTwiceAs(log, made, cardReference(source->second.name, true), cardReference(copy->second.name));
    }
    // Such a copy holds its source in a version without a change made here: a card kept twice.
    for (const CopyHoldingReplaced& found : holdingReplaced) {
        const auto copy = merged.find(found.copyId), source = merged.find(found.sourceId);
        if (copy == merged.end() || source == merged.end())
            continue;
        keptTwice = true;
        log.logCopyHoldsReplaced(cardReference(copy->second.name, true).c_str(),
                                 cardReference(source->second.name).c_str(), found.here->getDisplayName().c_str());
    }
    refreshBase(local, remote, lastSync);
    copies = conflictCopies.settled(local);
    return keptTwice;
}

void restoreShortcutSources(WalletView& local, WalletView& remote, WalletView& lastSync)
{
    // Found first: restoring adds cards to the index walked.
    std::vector<int64_t> missingSources;
    const CardIndex& index = local.cardIndex();
    for (const auto& [id, info] : index)
        if (info.shortcutSourceId != 0 && !index.count(info.shortcutSourceId))
            missingSources.push_back(info.shortcutSourceId);
    for (const int64_t source : missingSources) {
        std::unique_ptr<BufferedCard> a = local.restoreCard(source);
        std::unique_ptr<BufferedCard> b = remote.restoreCard(source);
        if (a && !b)
            remote.addCard(*a);
        if (b && !a)
            local.addCard(*b);
        lastSync.restoreCard(source);
    }
}

} // namespace Sync
