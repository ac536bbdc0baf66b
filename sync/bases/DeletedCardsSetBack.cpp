#include "sync/bases/DeletedCardsSetBack.h"

#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/BufferedCard.h"
#include "sync/merge/CardMerge.h"
#include "sync/merge/ConflictCopies.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/WalletView.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

// Whether both cards hold the same file in the slot (or neither holds one): by its name and the
// identity its record begins with, each read through its own wallet's file manager.
bool sameFile(const BufferedCard& one, const AttachedFileManager* filesOfOne, const BufferedCard& other,
              const AttachedFileManager& filesOfOther, uint16_t slot)
{
    const uint16_t idOfOne = one.findField(slot) ? one.ShortFieldValue(slot) : 0;
    const uint16_t idOfOther = other.findField(slot) ? other.ShortFieldValue(slot) : 0;
    if (idOfOne == 0 || idOfOther == 0)
        return idOfOne == idOfOther;
    if (!filesOfOne)
        return false;
    const AttachedFileManager::Entry& mine = filesOfOne->getEntry(idOfOne);
    const AttachedFileManager::Entry& theirs = filesOfOther.getEntry(idOfOther);
    if (mine.name != theirs.name || !mine.embeddedFile != !theirs.embeddedFile)
        return false;
    return !mine.embeddedFile || std::memcmp(mine.embeddedFile->identity, theirs.embeddedFile->identity,
                                             AttachedFileManager::kIdentitySize) == 0;
}

// Whether the card holds the earlier one's version, or that version under the name a sync's
// same-name pass numbered beside another version of it (a union that kept both).
bool sameVersion(const BufferedCard& card, const BufferedCard& earlier)
{
    if (card.versionDigest() == earlier.versionDigest())
        return true;
    const uint16_t* name = earlier.findField(BufferedCard::NAME);
    if (!name || !numberedName(card.getName(), earlier.getName()))
        return false;
    BufferedCard named(card, true, false);
    named.setFieldFrom(name);
    return named.versionDigest() == earlier.versionDigest();
}

} // namespace

CardIds deletedHereHeldThere(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& localIndex = local.cardIndex();
    const CardIndex& remoteIndex = remote.cardIndex();
    // Not a shortcut: one may come back as the base has it, for its source's change, and an earlier
    // base holding that version too would tell of a change here that was never made.
    for (const auto& [id, info] : base.cardIndex()) {
        const auto there = remoteIndex.find(id);
        if (!localIndex.count(id) && there != remoteIndex.end() && there->second.shortcutSourceId == 0 &&
            !sameStoredCard(remote, base, id))
            ids.push_back(id);
    }
    return ids;
}

CardIds backInEarlierVersion(const CardIds& deleted, WalletView& merged, LastSyncView& lastSync)
{
    CardIds back;
    const CardIndex& index = merged.cardIndex();
    for (const int64_t id : deleted)
        if (index.count(id))
            back.push_back(id);
    CardIds found;
    for (int n = 1; n <= LastSyncView::kEarlierBases && found.size() < back.size(); ++n)
        LastSyncView::visitCardsIn(
            lastSync.earlierBasePath(n), lastSync.keepsFileSections(), back,
            [&](const BufferedCard& earlier, const AttachedFileManager& files) {
                BufferedCard card;
                merged.getCard(earlier.getCardId(), card);
                if (sameVersion(card, earlier) &&
                    sameFile(card, merged.attachedFiles(), earlier, files, BufferedCard::PICTURE_ID) &&
                    sameFile(card, merged.attachedFiles(), earlier, files, BufferedCard::ATTACHMENT_ID) &&
                    !holdsCard(found, earlier.getCardId()))
                    found.insert(std::upper_bound(found.begin(), found.end(), earlier.getCardId()),
                                 earlier.getCardId());
            });
    return found;
}

} // namespace Sync
