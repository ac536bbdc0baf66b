#pragma once
#include "sync/descent/StoredDigests.h"

#include <optional>
#include <string>

namespace Sync {

class LastSyncView;
class WalletView;

// Two kept bases the copy descends from, neither holding the other's state (a race: this computer
// and another each merged a third computer's upload over a write both held), with the newest kept
// base both hold: both sides hold the merge of the two, which no sync kept. Makes `base`, open as
// the kept base at `chosen`'s place, that merge: each card as the base that changed it since
// `common` has it. False, `base` left as it was, where both changed one card, or a card of either
// holds a picture or attachment (the record cannot tell whether the file changed), or `common` is
// empty. The digests kept with `apart` go with the cards taken from it.
bool mergeApartBases(LastSyncView& base, WalletView& local, WalletView& remote, const std::wstring& apart,
                     const std::wstring& common, std::optional<StoredDigests>& digests);

} // namespace Sync
