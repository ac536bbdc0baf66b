#include "sync/ConflictCopies.h"

#include "sync/BufferedCard.h"
#include "sync/CardMerge.h"
#include "sync/WalletView.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Sync {

namespace {

// Whether the name is the kept one as the same-name pass numbers it ("Visa" as "Visa 2"): no edit.
bool numberedName(const std::wstring& name, const std::wstring& kept)
{
    if (name.size() < kept.size() + 2 || name.compare(0, kept.size(), kept) != 0 || name[kept.size()] != L' ')
        return false;
    return std::all_of(name.begin() + long(kept.size()) + 1, name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Whether the other side changed, since the version the copy keeps, every value in which the copy
// side's card differs from that version. Where it did not, the merge of the card takes the copy
// side's value over the kept one, and the copy is all that keeps it: a value nobody edited away.
// The protected part counts as one value, as the base keeps only its checksum.
bool editedAwayEverywhere(const BufferedCard& kept, const BufferedCard& theirs, const BufferedCard& mine)
{
    const auto keptOnlyInCopy = [&](uint16_t id) {
        return BufferedCard::fieldsEqual(theirs.findField(id), kept.findField(id)) &&
               !BufferedCard::fieldsEqual(mine.findField(id), kept.findField(id));
    };
    if (keptOnlyInCopy(BufferedCard::PROTECTED_HASH))
        return false;
    std::set<uint16_t> ids;
    for (const BufferedCard* card : {&kept, &mine})
        for (const uint16_t id : card->listSyncedFields(false))
            ids.insert(id);
    for (const uint16_t id : ids) {
        if (id == BufferedCard::CARD_ID || id == BufferedCard::PICTURE_ID || id == BufferedCard::ATTACHMENT_ID)
            continue;
        if (id == BufferedCard::NAME && numberedName(mine.getName(), kept.getName()))
            continue;
        if (keptOnlyInCopy(id))
            return false;
    }
    return true;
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

} // namespace

bool ConflictCopies::asRecorded(const CopyOrigin& origin, WalletView& local, WalletView& remote,
                                const CardIds& localIds, const CardIds& remoteIds) const
{
    const bool inLocal = holdsCard(localIds, origin.copyId), inRemote = holdsCard(remoteIds, origin.copyId);
    return (inLocal || inRemote) && (!inLocal || copyDigestOf(local, origin.copyId) == origin.copy) &&
           (!inRemote || copyDigestOf(remote, origin.copyId) == origin.copy);
}

CardIds ConflictCopies::dropSuperseded(WalletView& local, WalletView& remote, WalletView& lastSync,
                                       const CardIds& localIds, const CardIds& remoteIds, const CardIds& baseIds)
{
    std::vector<const CopyOrigin*> recorded;
    for (const CopyOrigin& origin : m_origins.entries())
        if (asRecorded(origin, local, remote, localIds, remoteIds)) {
            recorded.push_back(&origin);
            m_goOn.insert(origin.copyId);
        }
    CardIds superseded;
    for (const CopyOrigin* entry : recorded) {
        const CopyOrigin& origin = *entry;
        const bool inLocal = holdsCard(localIds, origin.copyId);
        if (holdsCard(baseIds, origin.copyId) || (inLocal && holdsCard(remoteIds, origin.copyId)))
            continue;
        // The other side kept the same version as a copy of its own (both met one upload before the
        // other's): its change of the source was not made from that version, which is no value either
        // side superseded. Of two copies alike, the one with the larger id goes.
        if (const CopyOrigin* twin = twinOf(origin, recorded, inLocal ? remoteIds : localIds)) {
            if (twin->copy == origin.copy && twin->copyId < origin.copyId) {
                (inLocal ? local : remote).removeCard(origin.copyId);
                superseded.push_back(origin.copyId);
            }
            continue;
        }
        if (!holdsCard(baseIds, origin.sourceId))
            continue;
        BufferedCard kept;
        loadBaseCard(lastSync, origin.sourceId, kept);
        if (kept.versionDigest() != origin.kept)
            continue;
        WalletView& side = inLocal ? local : remote;
        WalletView& other = inLocal ? remote : local;
        // A deletion there supersedes the whole version (the card comes back only as this side
        // changed it); an edit, the values it changed.
        if (holdsCard(inLocal ? remoteIds : localIds, origin.sourceId)) {
            BufferedCard theirs, mine;
            other.getCard(origin.sourceId, theirs);
            if (theirs.versionDigest() == origin.kept)
                continue;
            if (holdsCard(inLocal ? localIds : remoteIds, origin.sourceId)) {
                side.getCard(origin.sourceId, mine);
                if (!editedAwayEverywhere(kept, theirs, mine))
                    continue;
            }
        }
        side.removeCard(origin.copyId);
        superseded.push_back(origin.copyId);
    }
    std::sort(superseded.begin(), superseded.end());
    return superseded;
}

void ConflictCopies::madeCopy(int64_t copyId, int64_t sourceId, const BufferedCard& kept)
{
    const CardDigest version = kept.versionDigest();
    m_origins.add({copyId, sourceId, version, version});
    m_goOn.insert(copyId);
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
