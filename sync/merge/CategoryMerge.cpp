/*
 * Merges two category trees against the last-synced one and leaves the same tree in all three
 * wallets. Categories with the same id on both sides are merged attribute by attribute, and
 * one-sided ones are then kept or dropped. Parent links are repaired next, and categories of equal
 * name are folded into one. The folds are recorded in a map from replaced id to survivor, which
 * the card merge takes to move cards. Once the cards are merged, a second pass uses the two sides'
 * earlier trees to bring back categories that cards still need.
 */
#include "sync/merge/CategoryMerge.h"

#include "sync/views/WalletView.h"

#include <set>
#include <vector>

namespace Sync {

namespace {

// Keeps a missing icon name (null) apart from an empty one, so that removing an icon counts as a
// change in the three-way comparison.
std::optional<std::wstring> customIcon(const DBWallet::Category& category)
{
    const wchar_t* name = category.getCustomIconName();
    return name ? std::optional<std::wstring>(name) : std::nullopt;
}

} // namespace

// The side that differs from the base wins. The result is the same with local and remote swapped,
// so it does not depend on which computer syncs. An absent result comes back as an empty string.
std::wstring mergeText3(const std::optional<std::wstring>& local, const std::optional<std::wstring>& remote,
                        const std::optional<std::wstring>& base, bool hasBase)
{
    auto text = [](const std::optional<std::wstring>& value) { return value ? *value : std::wstring(); };
    if (local == remote)
        return text(local);
    // An absent base text is a value too when hasBase is set: with no icon in the base or locally
    // and "x" remotely, the remote's "x" is taken.
    if (hasBase) {
        if (local == base)
            return text(remote);
        if (remote == base)
            return text(local);
    }
    // At most one is absent here, since two absent texts are equal. A text beats a removal: base
    // "a", local none, remote "b" gives "b".
    if (!local || !remote)
        return local ? *local : *remote;
    return *local >= *remote ? *local : *remote;
}

// With base 3, local 3 and remote 7 the result is 7, the changed one. With base 5 both have
// changed, and the larger, 7, wins.
int64_t mergeNumber3(int64_t local, int64_t remote, int64_t base, bool hasBase)
{
    if (local == remote)
        return local;
    if (hasBase) {
        if (local == base)
            return remote;
        if (remote == base)
            return local;
    }
    return local > remote ? local : remote;
}

// Each attribute is merged on its own, so a rename on one side and a move to another parent on the
// other both survive. A null base leaves only the tie rules for values that differ.
CategoryEntry mergeCategory(const CategoryEntry& local, const CategoryEntry& remote, const CategoryEntry* base)
{
    const bool hasBase = base != nullptr;
    const DBWallet::Category& l = local.category;
    const DBWallet::Category& r = remote.category;
    CategoryEntry merged;
    DBWallet::Category& m = merged.category;
    m.setId(l.getId());
    m.setName(
        mergeText3(l.getName(), r.getName(), hasBase ? std::optional(base->category.getName()) : std::nullopt, hasBase)
            .c_str());
    const std::wstring icon =
        mergeText3(customIcon(l), customIcon(r), hasBase ? customIcon(base->category) : std::nullopt, hasBase);
    m.setCustomIconName(icon.c_str());
    m.setDefaultTemplateName(mergeText3(l.getDefaultTemplateName(), r.getDefaultTemplateName(),
                                        hasBase ? std::optional(base->category.getDefaultTemplateName()) : std::nullopt,
                                        hasBase)
                                 .c_str());
    // The 0 given for a missing base is not compared with anything, because hasBase is false then.
    m.setIconNumber(static_cast<int16_t>(
        mergeNumber3(l.getIconNumber(), r.getIconNumber(), hasBase ? base->category.getIconNumber() : 0, hasBase)));
    m.setDefaultCardType(static_cast<int16_t>(mergeNumber3(
        l.getDefaultCardType(), r.getDefaultCardType(), hasBase ? base->category.getDefaultCardType() : 0, hasBase)));
    merged.parentId = mergeNumber3(local.parentId, remote.parentId, hasBase ? base->parentId : 0, hasBase);
    m.setFlag(true);
    return merged;
}

// Called once in each direction. A category the base holds was deleted on the other side, and that
// deletion wins even over an edit made on this side.
void addOneSidedCategories(const CategoryMap& from, const CategoryMap& other, const CategoryMap& base,
                           CategoryMap& result)
{
    for (const auto& [id, entry] : from) {
        if (other.count(id))
            continue;
        // Unknown to the base, so it was added on this side since the last sync.
        if (!base.count(id)) {
            result[id] = entry;
            continue;
        }
        // Deleted on the other side: kept only while that side has a category of the same name.
        for (const auto& [otherId, otherEntry] : other) {
            if (otherEntry.category.getName() == entry.category.getName()) {
                result[id] = entry;
                break;
            }
        }
    }
}

// Grows the set of categories that lead up to the top level (parent 0) until it covers the whole
// result. Each round reaches more categories, restores one missing parent or moves one category to
// the top, so the loop ends.
void fixCategoryParents(CategoryMap& result, const CategoryMap& localMap, const CategoryMap& remoteMap)
{
    std::set<int64_t> reached;
    while (reached.size() < result.size()) {
        bool added = false;
        for (const auto& [id, entry] : result) {
            if (!reached.count(id) && (entry.parentId == 0 || reached.count(entry.parentId))) {
                reached.insert(id);
                added = true;
            }
        }
        // A child may come before its parent in the map, so passes repeat until one adds nothing.
        if (added)
            continue;
        bool restored = false;
        for (const auto& [id, entry] : result) {
            if (reached.count(id))
                continue;
            const int64_t parent = entry.parentId;
            // The parent is there but stuck itself, so the break lies further up or is a cycle.
            if (result.count(parent))
                continue;
            if (const auto local = localMap.find(parent); local != localMap.end()) {
                result[parent] = local->second;
                restored = true;
            } else if (const auto remote = remoteMap.find(parent); remote != remoteMap.end()) {
                result[parent] = remote->second;
                restored = true;
            }
            // Starts over after one restored parent, whose own parent may be missing as well: with
            // 5 under 4 under 3 and both deleted, 4 comes back first, then 3.
            if (restored)
                break;
        }
        if (restored)
            continue;
        // A cycle, or a parent missing everywhere: the lowest stuck category goes to the top level.
        for (auto& [id, entry] : result) {
            if (!reached.count(id)) {
                entry.parentId = 0;
                break;
            }
        }
    }
}

// Only names are compared, so equal names under different parents are folded too. The later entry
// in map order survives.
void mergeSameNameCategories(CategoryMap& result, CategoryIdMap& categoryIdMap)
{
    for (bool recorded = true; recorded;) {
        recorded = false;
        for (auto x = result.begin(); x != result.end(); ++x) {
            for (auto y = std::next(x); y != result.end(); ++y) {
                // An id already replaced takes no further part. Of 1, 2 and 3 with one name, 1 ->
                // 2 is recorded, 1 and 3 are skipped, then 2 -> 3 follows.
                if (categoryIdMap.count(x->first) || categoryIdMap.count(y->first))
                    continue;
                if (x->second.category.getName() == y->second.category.getName()) {
                    categoryIdMap[x->first] = y->first;
                    recorded = true;
                }
            }
        }
    }
    // Three or more of one name make chains (A -> B, B -> C): every entry points at the survivor.
    for (auto& [replaced, survivor] : categoryIdMap) {
        for (auto next = categoryIdMap.find(survivor); next != categoryIdMap.end(); next = categoryIdMap.find(survivor))
            survivor = next->second;
    }
    // Children of a folded category move under its survivor before the folded one is erased.
    for (auto& [id, entry] : result) {
        if (const auto mapped = categoryIdMap.find(entry.parentId); mapped != categoryIdMap.end())
            entry.parentId = mapped->second;
    }
    for (const auto& [replaced, survivor] : categoryIdMap)
        result.erase(replaced);
}

void mergeCategories(WalletView& local, WalletView& remote, WalletView& lastSync, CategoryIdMap& categoryIdMap)
{
    CategoryMap l, r, b, result;
    local.getCategories(l);
    remote.getCategories(r);
    lastSync.getCategories(b);
    for (const auto& [id, entry] : l) {
        const auto other = r.find(id);
        if (other == r.end())
            continue;
        const auto base = b.find(id);
        result[id] = mergeCategory(entry, other->second, base == b.end() ? nullptr : &base->second);
    }
    addOneSidedCategories(l, r, b, result);
    addOneSidedCategories(r, l, b, result);
    fixCategoryParents(result, l, r);
    mergeSameNameCategories(result, categoryIdMap);
    local.setCategories(result);
    remote.setCategories(result);
    lastSync.setCategories(result);
}

// Works from the local cards alone and writes the tree to all three wallets. A category found in
// neither earlier tree is left missing.
void restoreMissingCategories(WalletView& local, WalletView& remote, WalletView& lastSync,
                              const CategoryMap& localBefore, const CategoryMap& remoteBefore)
{
    const CardIndex& cards = local.cardIndex();
    CategoryMap categories;
    local.getCategories(categories);
    // Every category a card needs comes back, not only the first.
    bool restored = false;
    for (const auto& [id, info] : cards) {
        const int64_t category = info.categoryId;
        if (categories.count(category))
            continue;
        if (const auto before = localBefore.find(category); before != localBefore.end()) {
            categories[category] = before->second;
            restored = true;
        } else if (const auto before = remoteBefore.find(category); before != remoteBefore.end()) {
            categories[category] = before->second;
            restored = true;
        }
    }
    if (!restored)
        return;
    // A restored category may name a parent that the merge dropped, which is brought back here
    // too.
    fixCategoryParents(categories, localBefore, remoteBefore);
    local.setCategories(categories);
    remote.setCategories(categories);
    lastSync.setCategories(categories);
}

} // namespace Sync
