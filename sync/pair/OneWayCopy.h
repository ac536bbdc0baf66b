#pragma once
#include <atomic>

namespace Sync {

class BaseQALog;
class LastSyncView;
class WalletView;

// Writes the source whole over the destination (a link's one-way direction) and keeps it as the
// last-sync copy; localIsSource says which side the local wallet is. Stops where the flag is set.
void copyWalletOneWay(WalletView& source, WalletView& destination, LastSyncView& lastSync, BaseQALog& qaLog,
                      const std::atomic<bool>* cancelFlag, bool localIsSource);

// Opens the side a one-way copy starts from so that it can take the copy's mark; one that cannot be
// written (a read-only file) is read as a source, and false says it takes none.
bool openMarkableSource(WalletView& source);

} // namespace Sync
