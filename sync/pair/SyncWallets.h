#pragma once
#include <atomic>
#include <cstdint>

namespace Sync {

class AttachedFileManager;
class BaseQALog;
class Log;
class MessageBoxes;
class WalletView;
class LastSyncView;

// Directions of a link.
enum SyncDirection : uint32_t {
    kSyncTwoWay = 0,
    kSyncLocalOverwritesRemote = 1,
    kSyncRemoteOverwritesLocal = 2,
    kSyncNothing = 3,
};

// Brings one local wallet and one wallet at a location into agreement against the last-sync copy,
// one way or both ways. True when the pair was handled (synced, copied, cancelled part-way, or
// direction 3); false when it was refused or an exception ended it (logged). anyChanged says
// whether a side changed. A different wallet at the location is merged two ways only when the
// message boxes bring the user's yes (without them, never). The three views read and write the
// cards' pictures and attachments through the pair's attached file manager, which they hold while
// this runs.
bool syncWallets(WalletView& local, WalletView& remote, LastSyncView& lastSync, AttachedFileManager& files,
                 uint32_t direction, Log& log, BaseQALog& qaLog, bool& anyChanged, const std::atomic<bool>* cancelFlag,
                 MessageBoxes* messageBoxes = nullptr);

} // namespace Sync
