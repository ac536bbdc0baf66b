#pragma once
#include "sync/contents/SyncTypes.h"

namespace Sync {

class LastSyncView;
class WalletView;

// The cards the local side deleted since the base that the copy at the location holds in a version
// of its own: a change there wins over the deletion, so the merge may bring them back.
CardIds deletedHereHeldThere(WalletView& local, WalletView& remote, WalletView& base);

// Of those cards, the ones the merged local wallet holds again in a version that one of this link's
// kept earlier bases holds: the copy set the card back to a state this computer had moved past (a
// union elsewhere that took an old value back, or a user there who put it back by hand; the files
// cannot tell which).
CardIds backInEarlierVersion(const CardIds& deleted, WalletView& merged, LastSyncView& lastSync);

} // namespace Sync
