#pragma once
#include "sync/descent/StoredDigests.h"

namespace Sync {

class WalletView;

// Whether the copy holds just what the last sync left at the location: the same categories and
// password, and the same cards, each the very save that sync left there (its record's digest the one
// recorded for the location, its name, category, picture and attachment the base's). Then the
// last-sync copy (`base`) is the state both had, whatever the copy's marks say of how it came to be:
// a replica put back as it was before a write of this computer's that only marked it holds none of
// that write's mark.
bool copyAsTheLastSyncLeftIt(WalletView& remote, WalletView& base, const StoredDigests& recorded);

} // namespace Sync
