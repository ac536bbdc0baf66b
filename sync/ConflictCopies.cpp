#include "sync/ConflictCopies.h"

#include "sync/BufferedCard.h"
#include "sync/WalletView.h"

#include <algorithm>

namespace Sync {

namespace {

// The version of a card both sides had at the last sync, the base's buffered one first.
CardDigest baseVersion(WalletView& lastSync, int64_t id)
{
    BufferedCard card;
    if (lastSync.hasBufferedCard(id))
        lastSync.getCard(id, card);
    else
        lastSync.getCardIfPresent(id, card);
    return card.versionDigest();
}

CardDigest versionOf(WalletView& side, int64_t id)
{
    BufferedCard card;
    side.getCard(id, card);
    return card.versionDigest();
}

} // namespace

bool ConflictCopies::asRecorded(const CopyOrigin& origin, WalletView& local, WalletView& remote,
                                const CardIds& localIds, const CardIds& remoteIds) const
{
    const bool inLocal = holdsCard(localIds, origin.copyId), inRemote = holdsCard(remoteIds, origin.copyId);
    return (inLocal || inRemote) && (!inLocal || versionOf(local, origin.copyId) == origin.copy) &&
           (!inRemote || versionOf(remote, origin.copyId) == origin.copy);
}

CardIds ConflictCopies::dropSuperseded(WalletView& local, WalletView& remote, WalletView& lastSync,
                                       const CardIds& localIds, const CardIds& remoteIds, const CardIds& baseIds)
{
    CardIds superseded;
    for (const CopyOrigin& origin : m_origins.entries()) {
        if (!asRecorded(origin, local, remote, localIds, remoteIds))
            continue;
        m_goOn.insert(origin.copyId);
        const bool inLocal = holdsCard(localIds, origin.copyId);
        if (holdsCard(baseIds, origin.copyId) || (inLocal && holdsCard(remoteIds, origin.copyId)))
            continue;
        if (!holdsCard(baseIds, origin.sourceId) || baseVersion(lastSync, origin.sourceId) != origin.kept)
            continue;
        WalletView& other = inLocal ? remote : local;
        const CardIds& otherIds = inLocal ? remoteIds : localIds;
        // The other side still holds the source as both had it: the copy is a value of its own.
        if (holdsCard(otherIds, origin.sourceId) && versionOf(other, origin.sourceId) == origin.kept)
            continue;
        (inLocal ? local : remote).removeCard(origin.copyId);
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
    m_origins.keepOnly([&](const CopyOrigin& origin) { return m_goOn.count(origin.copyId) && merged.count(origin.copyId); });
    CopyOrigins settled;
    const auto& entries = m_origins.entries();
    for (auto origin = entries.rbegin(); origin != entries.rend(); ++origin) {
        CopyOrigin now = *origin;
        now.copy = versionOf(local, now.copyId);
        settled.add(now);
    }
    return settled;
}

} // namespace Sync
