#pragma once
#include "sync/CategoryMerge.h"
#include "sync/SyncTypes.h"

#include <vector>

namespace Sync {

class Log;
class WalletView;

// Merges the cards of the two sides against the base: one-sided cards are copied or their deletion
// carried over, differing cards merged field by field (two cards when a field changed differently on
// both sides), cards of folded categories moved, same-named cards resolved, and the base made the
// local side's card set.
void mergeCards(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log,
                const CategoryIdMap& categoryIdMap);
// After the merge: a shortcut whose source was removed brings the source back.
void restoreShortcutSources(WalletView& local, WalletView& remote, WalletView& lastSync);

// The steps, for the tests.
void applyOneSidedCard(int64_t id, WalletView& from, WalletView& to, WalletView& lastSync, const CardIds& baseIds,
                       const CategoryIdMap& categoryIdMap);
void resolveCardConflict(int64_t id, WalletView& local, WalletView& remote, WalletView& lastSync);
void copyMissingFields(BufferedCard& x, BufferedCard& y, bool carriesFiles, const BufferedCard& base,
                       const std::vector<uint16_t>& fieldsOfX);
void keepBothCards(WalletView& local, WalletView& remote, BufferedCard& a, BufferedCard& b);
void remapCardCategories(WalletView& side, const CategoryIdMap& categoryIdMap);
void resolveDuplicateCardNames(WalletView& local, WalletView& remote, Log& log);
void refreshBase(WalletView& local, WalletView& remote, WalletView& lastSync);

} // namespace Sync
