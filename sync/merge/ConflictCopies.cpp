#include "sync/merge/ConflictCopies.h"

#include "sync/contents/BufferedCard.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/merge/CardMerge.h"
#include "sync/views/WalletView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Sync {

bool numberedName(const std::wstring& name, const std::wstring& kept)
{
    if (name.size() < kept.size() + 2 || name.compare(0, kept.size(), kept) != 0 || name[kept.size()] != L' ')
        return false;
    return std::all_of(name.begin() + long(kept.size()) + 1, name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

namespace {

bool isFile(uint16_t id) { return id == BufferedCard::PICTURE_ID || id == BufferedCard::ATTACHMENT_ID; }

// One value as the comparison of cards sees it: a display flag of 0 is none.
bool sameValue(uint16_t id, const BufferedCard& card, const uint16_t* value)
{
    const uint16_t* own = card.findField(id);
    if ((id == BufferedCard::FLEXIBLE_VIEW || id == BufferedCard::DISPLAY_FLAGS) && (!own || !value))
        return (own ? card.ShortFieldValue(id) : 0) == (value ? value[1] : 0);
    return BufferedCard::fieldsEqual(own, value);
}

// A listed copy, the version it keeps as the base holds it, and its source on either side: as the
// side its version came from has it now (`theirs`), and as the copy's side has it (`mine`; where
// that side deleted it, the source as it comes back, theirs).
struct CopySides {
    const BufferedCard& copy;
    const BufferedCard& kept;
    const BufferedCard& theirs;
    const BufferedCard& mine;
    // False when the side of origin carries no files: what it did to them is not known.
    bool theirFilesKnown;
};

// Whether the copy holds a value that no card keeps once the source merges: one its side of origin
// still has as the copy keeps it (no user there replaced it), while the source on the copy's side
// has another (which the merge of the source then takes). Every field counts, the name (but for the
// number the same-name pass gave the source), the category, and each picture and attachment by its
// name and bytes (the merge's ids for them stand for both); the protected part of cards read still
// encrypted is one value, as the merge takes it whole.
bool holdsValueOfItsOwn(const CopySides& sides)
{
    const auto own = [&](uint16_t id, const uint16_t* value) {
        const bool keptThere = (isFile(id) && !sides.theirFilesKnown) || sameValue(id, sides.theirs, value);
        return keptThere && !sameValue(id, sides.mine, value);
    };
    const bool plain = !sides.copy.isEncrypted() && !sides.theirs.isEncrypted() && !sides.mine.isEncrypted();
    if (!plain && own(BufferedCard::PROTECTED_HASH, sides.copy.findField(BufferedCard::PROTECTED_HASH)))
        return true;
    for (const uint16_t id : sides.copy.listSyncedFields(plain)) {
        if (id == BufferedCard::CARD_ID)
            continue;
        if (id == BufferedCard::NAME) {
            // The copy keeps the version's name, or that name as the same-name pass numbered it.
            const std::wstring name = sides.kept.getName(), mine = sides.mine.getName();
            if (sides.theirs.getName() == name && mine != name && !numberedName(mine, name))
                return true;
            continue;
        }
        if (own(id, sides.copy.findField(id)))
            return true;
    }
    return false;
}

// Whether each file of the copy is the version's, or one its own side's source holds: the merge
// that made the copy gave it what that side alone changed.
bool filesOfVersionOrSide(const BufferedCard& copy, const BufferedCard& version, const BufferedCard& mine)
{
    for (const uint16_t id : {BufferedCard::PICTURE_ID, BufferedCard::ATTACHMENT_ID}) {
        const uint16_t* file = copy.findField(id);
        if (!BufferedCard::fieldsEqual(file, version.findField(id)) &&
            !BufferedCard::fieldsEqual(file, mine.findField(id)))
            return false;
    }
    return true;
}

// Whether every value of the copy but its files is the base's or the source's on the copy's side: the
// base then knew each value no card of that side keeps, though its version is not the one the copy
// keeps (a computer whose upload the copy's version merged with another's change).
bool valuesKnownOrHeld(const BufferedCard& copy, const BufferedCard& kept, const BufferedCard& mine)
{
    const auto known = [&](uint16_t id) {
        if (id == BufferedCard::NAME) {
            // The copy keeps a name, or that name as the same-name pass numbered it.
            const std::wstring name = copy.getName();
            for (const BufferedCard* card : {&kept, &mine})
                if (card->getName() == name || numberedName(name, card->getName()))
                    return true;
            return false;
        }
        const uint16_t* value = copy.findField(id);
        return sameValue(id, kept, value) || sameValue(id, mine, value);
    };
    const bool plain = !copy.isEncrypted() && !kept.isEncrypted() && !mine.isEncrypted();
    if (!plain && !known(BufferedCard::PROTECTED_HASH))
        return false;
    for (const BufferedCard* card : {&copy, &kept, &mine})
        for (const uint16_t id : card->listSyncedFields(plain))
            if (id != BufferedCard::CARD_ID && !isFile(id) && !known(id))
                return false;
    return true;
}

// Whether the copy holds a value of the base's that its side of origin no longer has (changed, or
// the source deleted): under a shared writer that may be a value another computer set back, not the
// version this side left.
bool mayHoldSetBack(const BufferedCard& copy, const BufferedCard& kept, const BufferedCard* theirs)
{
    if (copy.getName() == kept.getName() && (!theirs || theirs->getName() != kept.getName()))
        return true;
    const bool plain = !copy.isEncrypted() && !kept.isEncrypted() && (!theirs || !theirs->isEncrypted());
    for (const uint16_t id : copy.listSyncedFields(plain)) {
        if (id == BufferedCard::CARD_ID || id == BufferedCard::NAME)
            continue;
        const uint16_t* value = copy.findField(id);
        if (sameValue(id, kept, value) && (!theirs || !sameValue(id, *theirs, value)))
            return true;
    }
    return false;
}

// The copy as its user sees it, the files it carries included: a copy whose picture or attachment
// alone a user changed is the user's card.
CardDigest copyDigestOf(WalletView& side, int64_t id)
{
    BufferedCard card;
    side.getCard(id, card);
    return card.versionDigest(side.attachedFiles());
}

// Another copy, among those held as recorded, of the same version of the same card, held on the side
// with `ids`; null when there is none.
const CopyOrigin* twinOf(const CopyOrigin& origin, const std::vector<const CopyOrigin*>& recorded, const CardIds& ids)
{
    for (const CopyOrigin* other : recorded)
        if (other->copyId != origin.copyId && other->sourceId == origin.sourceId && other->kept == origin.kept &&
            holdsCard(ids, other->copyId))
            return other;
    return nullptr;
}

// Whether the merge deletes the card from the side that holds it: the base holds it, the other side
// deleted it since, and this side left it as the base has it.
bool deletedByOther(int64_t id, WalletView& holder, WalletView& lastSync, const CardIds& otherIds,
                    const CardIds& baseIds)
{
    if (!holdsCard(baseIds, id) || holdsCard(otherIds, id))
        return false;
    BufferedCard held, base;
    holder.getCard(id, held);
    loadBaseCard(lastSync, id, base);
    return BufferedCard::cardsEqual(held, base);
}

// The card under another id and name.
void identify(BufferedCard& card, int64_t id, const std::wstring& name)
{
    if (const uint32_t code = card.SetLongLongField(BufferedCard::CARD_ID, static_cast<uint64_t>(id)))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetLongLongField");
    if (const uint32_t code = card.SetCharField(BufferedCard::NAME, name.c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
}

// A copy that stays although its side of origin changed its source since is that side's version of
// the card: it takes those changes (the name too, when that side renamed the card), and the source
// there goes back to the version the copy kept, so that the merge of the source takes none of them
// into the other side's version, which would hold them twice.
void moveChangesToCopy(WalletView& side, WalletView& other, const CopySides& sides, const CopyOrigin& origin)
{
    BufferedCard followed;
    followed.assignFrom(sides.theirs);
    const std::wstring keptName = sides.kept.getName(), theirName = sides.theirs.getName();
    identify(followed, origin.copyId, theirName == keptName ? sides.copy.getName() : theirName);
    side.addCard(followed);
    BufferedCard before;
    before.assignFrom(sides.copy);
    identify(before, origin.sourceId, keptName);
    other.addCard(before);
}

std::wstring referenceOf(WalletView& side, int64_t id)
{
    BufferedCard card;
    side.getCard(id, card);
    return card.reference(true);
}

} // namespace

bool ConflictCopies::asRecorded(const CopyOrigin& origin, WalletView& local, WalletView& remote,
                                const CardIds& localIds, const CardIds& remoteIds) const
{
    const bool inLocal = holdsCard(localIds, origin.copyId), inRemote = holdsCard(remoteIds, origin.copyId);
    return (inLocal || inRemote) && (!inLocal || copyDigestOf(local, origin.copyId) == origin.copy) &&
           (!inRemote || copyDigestOf(remote, origin.copyId) == origin.copy);
}

std::vector<CopyVerdict> ConflictCopies::dropSuperseded(WalletView& local, WalletView& remote, WalletView& lastSync,
                                                        const CardIds& localIds, const CardIds& remoteIds,
                                                        const CardIds& baseIds, bool sharedWriter)
{
    for (const CopyOrigin& origin : m_origins.entries())
        for (WalletView* holder : {&local, &remote})
            if (const auto copy = holder->cardIndex().find(origin.copyId); copy != holder->cardIndex().end())
                m_copyNames.emplace(origin.copyId, copy->second.name);
    std::vector<const CopyOrigin*> recorded;
    for (const CopyOrigin& origin : m_origins.entries())
        if (asRecorded(origin, local, remote, localIds, remoteIds)) {
            recorded.push_back(&origin);
            m_goOn.insert(origin.copyId);
        }
    std::vector<CopyVerdict> verdicts;
    for (const CopyOrigin* entry : recorded) {
        const CopyOrigin& origin = *entry;
        const bool inLocal = holdsCard(localIds, origin.copyId);
        if (holdsCard(baseIds, origin.copyId) || (inLocal && holdsCard(remoteIds, origin.copyId)))
            continue;
        WalletView& side = inLocal ? local : remote;
        WalletView& other = inLocal ? remote : local;
        const CardIds& sideIds = inLocal ? localIds : remoteIds;
        const CardIds& otherIds = inLocal ? remoteIds : localIds;
        // The other side kept the same version as a copy of its own (both met one upload before the
        // other's): its change of the source was not made from that version, which is no value either
        // side superseded. Of two copies alike, the one with the larger id goes; not for a twin this
        // merge deletes, which would take the version from both sides.
        const CopyOrigin* twin = twinOf(origin, recorded, otherIds);
        if (twin && !deletedByOther(twin->copyId, other, lastSync, sideIds, baseIds)) {
            if (twin->copy == origin.copy && twin->copyId < origin.copyId) {
                verdicts.push_back({CopyVerdict::Twin, origin.copyId, inLocal, referenceOf(side, origin.copyId),
                                    referenceOf(other, twin->copyId)});
                side.removeCard(origin.copyId);
            }
            continue;
        }
        if (!holdsCard(baseIds, origin.sourceId))
            continue;
        // The sides' cards first: the base keeps its files by reference only.
        BufferedCard copy, theirs, mine, kept;
        side.getCard(origin.copyId, copy);
        const bool sourceThere = holdsCard(otherIds, origin.sourceId);
        if (sourceThere)
            other.getCard(origin.sourceId, theirs);
        if (holdsCard(sideIds, origin.sourceId))
            side.getCard(origin.sourceId, mine);
        loadBaseCard(lastSync, origin.sourceId, kept);
        // The version both had, its files too: a side that never had the copy's file superseded none
        // (but for a file the copy took from its own side, whose source keeps it).
        if ((kept.versionDigest() != origin.kept && !valuesKnownOrHeld(copy, kept, mine)) ||
            !filesOfVersionOrSide(copy, kept, mine))
            continue;
        // A deletion there supersedes the whole version (the card comes back only as this side
        // changed it); an edit, what it changed. Where this side deleted the source, the other's
        // edit brings it back as the one card, holding all the copy held that was not changed.
        if (sourceThere) {
            const bool filesKnown = other.keepsFileSections();
            if (theirs.versionDigest() == kept.versionDigest() &&
                (!filesKnown || BufferedCard::filesEqual(theirs, kept)))
                continue;
            const BufferedCard& merged = holdsCard(sideIds, origin.sourceId) ? mine : theirs;
            const CopySides sides{copy, kept, theirs, merged, filesKnown};
            if (holdsValueOfItsOwn(sides)) {
                moveChangesToCopy(side, other, sides, origin);
                m_setBack.insert(origin.sourceId);
                // An ordinary card from now on.
                m_goOn.erase(origin.copyId);
                verdicts.push_back({CopyVerdict::KeptAsCard, origin.copyId, inLocal, copy.reference(true), {}});
                continue;
            }
        }
        if (sharedWriter && mayHoldSetBack(copy, kept, sourceThere ? &theirs : nullptr))
            continue;
        verdicts.push_back({CopyVerdict::Superseded, origin.copyId, inLocal, copy.reference(true), {}});
        side.removeCard(origin.copyId);
    }
    return verdicts;
}

void ConflictCopies::madeCopy(int64_t copyId, int64_t sourceId, const BufferedCard& kept, bool againstBase)
{
    const CardDigest version = kept.versionDigest();
    m_origins.add({copyId, sourceId, version, version});
    m_goOn.insert(copyId);
    const bool unproven = againstBase && std::ranges::binary_search(m_baseUnproven, sourceId);
    m_made[copyId] = {copyId, sourceId, againstBase && !unproven, unproven, false};
}

std::vector<int64_t> ConflictCopies::copiesOfVersion(int64_t sourceId, const CardDigest& kept) const
{
    std::vector<int64_t> ids;
    for (const CopyOrigin& origin : m_origins.entries())
        if (origin.sourceId == sourceId && origin.kept == kept)
            ids.push_back(origin.copyId);
    return ids;
}

ConflictCopies::MadeCopy* ConflictCopies::madeOfPair(int64_t x, int64_t y)
{
    for (const auto& [copy, source] : {std::pair{x, y}, std::pair{y, x}})
        if (const auto made = m_made.find(copy); made != m_made.end() && made->second.sourceId == source)
            return &made->second;
    return nullptr;
}

bool ConflictCopies::copyAndSource(int64_t x, int64_t y) const
{
    for (const auto& [copy, source] : {std::pair{x, y}, std::pair{y, x}})
        if (const CopyOrigin* origin = m_origins.find(copy); origin && origin->sourceId == source)
            return true;
    return false;
}

bool ConflictCopies::listed(int64_t id) const
{
    const auto& entries = m_origins.entries();
    return std::any_of(entries.begin(), entries.end(),
                       [id](const CopyOrigin& origin) { return origin.copyId == id || origin.sourceId == id; });
}

bool ConflictCopies::numberedBySync(int64_t sourceId, const std::wstring& name, const std::wstring& kept) const
{
    const auto& entries = m_origins.entries();
    return numberedName(name, kept) && std::any_of(entries.begin(), entries.end(), [&](const CopyOrigin& origin) {
               const auto [first, last] = m_copyNames.equal_range(origin.copyId);
               return origin.sourceId == sourceId &&
                      std::any_of(first, last, [&](const auto& held) { return held.second == kept; });
           });
}

CopyOrigins ConflictCopies::settled(WalletView& local)
{
    const CardIndex& merged = local.cardIndex();
    m_origins.keepOnly(
        [&](const CopyOrigin& origin) { return m_goOn.count(origin.copyId) && merged.count(origin.copyId); });
    CopyOrigins settled;
    const auto& entries = m_origins.entries();
    for (auto origin = entries.rbegin(); origin != entries.rend(); ++origin) {
        CopyOrigin now = *origin;
        now.copy = copyDigestOf(local, now.copyId);
        settled.add(now);
    }
    return settled;
}

} // namespace Sync
