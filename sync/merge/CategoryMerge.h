#pragma once
#include "sync/contents/SyncTypes.h"

#include <map>
#include <optional>
#include <string>

namespace Sync {

class WalletView;

// Replaced category id -> the id that replaces it (always the final survivor).
using CategoryIdMap = std::map<int64_t, int64_t>;

// Merges the category trees of the two sides against the base and writes the result to all three;
// fills the map of categories folded into another.
void mergeCategories(WalletView& local, WalletView& remote, WalletView& lastSync, CategoryIdMap& categoryIdMap);
// After the card merge: brings back every category that a local card needs.
void restoreMissingCategories(WalletView& local, WalletView& remote, WalletView& lastSync,
                              const CategoryMap& localBefore, const CategoryMap& remoteBefore);

// The steps, for the tests.
CategoryEntry mergeCategory(const CategoryEntry& local, const CategoryEntry& remote, const CategoryEntry* base);
// Absent texts are nullopt.
std::wstring mergeText3(const std::optional<std::wstring>& local, const std::optional<std::wstring>& remote,
                        const std::optional<std::wstring>& base, bool hasBase);
int64_t mergeNumber3(int64_t local, int64_t remote, int64_t base, bool hasBase);
void addOneSidedCategories(const CategoryMap& from, const CategoryMap& other, const CategoryMap& base,
                           CategoryMap& result);
void fixCategoryParents(CategoryMap& result, const CategoryMap& localMap, const CategoryMap& remoteMap);
void mergeSameNameCategories(CategoryMap& result, CategoryIdMap& categoryIdMap);

} // namespace Sync
