#include "sync/CardMerge.h"

#include "base/NoCaseCompare.h"
#include "sync/ConflictCopies.h"
#include "sync/Log.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"
#include "sync/WalletView.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace Sync {

namespace {

using DBWallet::DDCardRec;

// Whether two sides hold one card alike, seen without decoding either: each holds the record it
// read, and the other's is the same words, or their plain part (the last-sync copy keeps only that,
// up to a delimiter saying the rest is encrypted) which is all a comparison of cards looks at. A
// card with a picture or attachment is compared whole: its record only points at each wallet's file.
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

} // namespace

void loadBaseCard(WalletView& lastSync, int64_t id, BufferedCard& card)
{
    if (lastSync.hasBufferedCard(id))
        lastSync.getCard(id, card);
    else
        lastSync.getCardIfPresent(id, card);
}

void applyOneSidedCard(int64_t id, WalletView& from, WalletView& to, WalletView& lastSync, const CardIds& baseIds,
                       const CategoryIdMap& categoryIdMap)
{
    BufferedCard card;
    from.getCard(id, card);
    if (holdsCard(baseIds, id)) {
        // The other side deleted it since the last sync.
        BufferedCard base;
        loadBaseCard(lastSync, id, base);
        if (BufferedCard::cardsEqual(base, card)) {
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
                return;
            }
        }
    }
    if (const auto mapped = categoryIdMap.find(card.getCategoryId()); mapped != categoryIdMap.end())
        card.setCategoryId(mapped->second);
    to.addCard(card);
    lastSync.addCard(card);
}

void copyMissingFields(BufferedCard& x, BufferedCard& y, bool carriesFiles, const BufferedCard& base,
                       const std::vector<uint16_t>& fieldsOfX)
{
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
            else
                x.deleteField(field);
            continue;
        }
        // y deleted it: the deletion is carried over only when x left the field as it was; a change
        // since the last sync wins over the deletion.
        if (BufferedCard::fieldsEqual(x.findField(field), inBase))
            x.deleteField(field);
        else
            y.setFieldFrom(x.findField(field));
    }
}

void keepBothCards(WalletView& local, WalletView& remote, BufferedCard& a, BufferedCard& b, ConflictCopies& copies)
{
    a.revertToLoaded();
    b.revertToLoaded();
    const int64_t source = b.getCardId();
    b.assignNewId();
    copies.madeCopy(b.getCardId(), source, b);
    remote.addCard(b);
    local.addCard(b);
    remote.addCard(a);
}

void resolveCardConflict(int64_t id, WalletView& local, WalletView& remote, WalletView& lastSync,
                         ConflictCopies& copies)
{
    BufferedCard a, b, base;
    local.getCard(id, a);
    remote.getCard(id, b);
    loadBaseCard(lastSync, id, base);
    if (a.IsShortcut() != b.IsShortcut())
        throw SyncException(IDS_SYNCEXCEPTION_CANTMERGECARDSANDSHORTCUTS, a.reference(true).c_str(),
                            b.reference().c_str());
    const bool plain = !a.isEncrypted() && !b.isEncrypted();
    const std::vector<uint16_t> fieldsOfA = a.listSyncedFields(plain);
    const std::vector<uint16_t> fieldsOfB = b.listSyncedFields(plain);

    for (const uint16_t field : fieldsOfA) {
        const uint16_t* valueA = a.findField(field);
        const uint16_t* valueB = b.findField(field);
        if (!valueA || !valueB || BufferedCard::fieldsEqual(valueA, valueB))
            continue;
        const uint16_t* inBase = base.findField(field);
        bool keepBoth = false;
        if (inBase) {
            if (BufferedCard::fieldsEqual(valueA, inBase))
                a.setFieldFrom(valueB);
            else if (BufferedCard::fieldsEqual(valueB, inBase))
                b.setFieldFrom(valueA);
            else
                keepBoth = true;
        } else if ((field & 0x0FFC) > 0x13) {
            if (hashesEqual(a, base))
                a.setFieldFrom(valueB);
            else if (hashesEqual(b, base))
                b.setFieldFrom(valueA);
            else
                keepBoth = true;
        } else {
            keepBoth = true;
        }
        if (keepBoth) {
            keepBothCards(local, remote, a, b, copies);
            return;
        }
    }
    copyMissingFields(a, b, remote.keepsFileSections(), base, fieldsOfA);
    copyMissingFields(b, a, local.keepsFileSections(), base, fieldsOfB);

    if (plain) {
        a.updateProtectedHash();
        b.updateProtectedHash();
    } else if (!hashesEqual(a, b)) {
        if (hashesEqual(a, base)) {
            a.copyProtectedPart(b);
        } else if (hashesEqual(b, base)) {
            b.copyProtectedPart(a);
        } else {
            keepBothCards(local, remote, a, b, copies);
            return;
        }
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

void resolveDuplicateCardNames(WalletView& local, WalletView& remote, Log& log)
{
    // Walked in place: a card renamed here is put back under the same id, so the index then holds
    // its new name, and removals wait until the walk ends.
    const CardIndex& index = local.cardIndex();
    // Only cards of one category and one name (ignoring case) can be pairs: each card meets just
    // those, not every other card. A name once held stays held (the last card of a name keeps it,
    // a renamed card keeps its new one), so the groups also tell which names are taken.
    std::map<NameKey, std::vector<int64_t>> sameName;
    for (const auto& [id, info] : index)
        sameName[nameKey(info.categoryId, info.name)].push_back(id);
    std::vector<std::pair<int64_t, int64_t>> removals;
    for (auto x = index.begin(); x != index.end(); ++x) {
        const std::vector<int64_t>& group = sameName[nameKey(x->second.categoryId, x->second.name)];
        for (auto later = std::upper_bound(group.begin(), group.end(), x->first); later != group.end(); ++later) {
            const auto y = index.find(*later);
            BufferedCard cardX, cardY;
            local.getCard(x->first, cardX);
            remote.getCard(y->first, cardY);
            // The names match already (in any letter case); the rest decides whether they are one card.
            if (const uint32_t code = cardY.SetCharField(DDCardRec::NAME, cardX.getName().c_str()))
                throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
            if (BufferedCard::cardsEqual(cardX, cardY)) {
                if (sortsFirst(x->second.name, y->second.name))
                    removals.emplace_back(x->first, y->first);
                else
                    removals.emplace_back(y->first, x->first);
                continue;
            }
            // Two different cards of one name: the older id gets a numbered name.
            std::wstring candidate;
            for (int n = 2;; ++n) {
                candidate = x->second.name + L" " + std::to_wstring(n);
                if (!sameName.count(nameKey(x->second.categoryId, candidate)))
                    break;
            }
            BufferedCard renamed;
            local.getCard(x->first, renamed);
            log.logCardChangedOnBothSides(renamed.reference(true).c_str(), candidate.c_str());
            for (WalletView* side : {&local, &remote}) {
                side->getCard(x->first, renamed);
                if (const uint32_t code = renamed.SetCharField(DDCardRec::NAME, candidate.c_str()))
                    throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code), L"SetCharField");
                side->addCard(renamed);
            }
            sameName[nameKey(x->second.categoryId, candidate)].push_back(x->first);
            // Its new name matches no other card.
            break;
        }
    }
    std::map<int64_t, std::vector<int64_t>> shortcutsTo;
    for (const auto& [id, info] : index)
        if (info.shortcutSourceId != 0)
            shortcutsTo[info.shortcutSourceId].push_back(id);
    for (auto removal = removals.rbegin(); removal != removals.rend(); ++removal) {
        const auto [removed, kept] = *removal;
        if (const auto shortcuts = shortcutsTo.find(removed); shortcuts != shortcutsTo.end()) {
            for (const int64_t id : shortcuts->second) {
                for (WalletView* side : {&local, &remote}) {
                    BufferedCard shortcut;
                    side->getCard(id, shortcut);
                    if (const uint32_t code = shortcut.SetShortcutSourceId(static_cast<uint64_t>(kept)))
                        throw SyncException(IDS_SYNCEXCEPTION_BUFFEREDCARD, static_cast<int>(code),
                                            L"SetShortcutSourceId");
                    side->addCard(shortcut);
                }
            }
        }
        local.removeCard(removed);
        remote.removeCard(removed);
    }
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

void mergeCards(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log,
                const CategoryIdMap& categoryIdMap, CopyOrigins& copies)
{
    // The sides as they were before the merge changes them.
    const CardIds localIds = cardIdsOf(local.cardIndex());
    const CardIds remoteIds = cardIdsOf(remote.cardIndex());
    const CardIds baseIds = cardIdsOf(lastSync.cardIndex());
    ConflictCopies conflictCopies(copies);
    const CardIds superseded = conflictCopies.dropSuperseded(local, remote, lastSync, localIds, remoteIds, baseIds);
    for (const int64_t id : localIds) {
        if (holdsCard(superseded, id))
            continue;
        if (!holdsCard(remoteIds, id)) {
            applyOneSidedCard(id, local, remote, lastSync, baseIds, categoryIdMap);
            continue;
        }
        if (sameStoredCard(local, remote, id))
            continue;
        BufferedCard a, b;
        local.getCard(id, a);
        remote.getCard(id, b);
        if (!BufferedCard::cardsEqual(a, b))
            resolveCardConflict(id, local, remote, lastSync, conflictCopies);
    }
    for (const int64_t id : remoteIds)
        if (!holdsCard(localIds, id) && !holdsCard(superseded, id))
            applyOneSidedCard(id, remote, local, lastSync, baseIds, categoryIdMap);
    remapCardCategories(local, categoryIdMap);
    remapCardCategories(remote, categoryIdMap);
    resolveDuplicateCardNames(local, remote, log);
    refreshBase(local, remote, lastSync);
    copies = conflictCopies.settled(local);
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
