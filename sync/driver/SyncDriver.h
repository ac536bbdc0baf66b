#pragma once
#include "sync/locations/SyncLinkInfo.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Sync {

class Log;
class MessageBoxes;
class WalletView;
class LastSyncView;
class WalletPasswordPrompter;
struct RunLocations;
struct StepCounter;

// The run's link records, in link order.
using SyncLinkList = std::list<SyncLinkInfo>;

// Runs one sync over the links: pass 1 the links whose location overwrites the local wallet, pass
// 2 the two-way links wallet by wallet (swept again while a sweep changed the wallet), pass 3 the
// links whose local wallet overwrites the location (and those of no direction), then commits
// every view and writes the result lines. A link's trouble is logged and kept in its state; an
// exception from a location, a view's creation, the decision or the log ends the run (a
// Sync::SyncException is logged, and the result lines are still written once). The run's result
// is the log's runResult, decided with its result line. The locations make their views with `run`.
void runSyncDriver(SyncLinkList& links, const RunLocations& run, const std::atomic<bool>& cancelled, Log& log,
                   MessageBoxes* messageBoxes, StepCounter& steps, WalletPasswordPrompter* prompter);

// Whether, and which way, a link may sync this run. `direction` may change for this run (a wallet
// missing on one side is copied over once the user agrees); `state` is set to 1 or 2 when the
// link must not sync (logged at indent 1). messageBoxes may be null: every question answers no.
void decideSyncType(WalletView& local, WalletView& remote, uint32_t& direction, uint32_t& state,
                    MessageBoxes* messageBoxes, Log& log);

// Prunes the backups, arms the views' backups into the folder and syncs the pair; true when the
// pair was synced.
bool syncPair(uint32_t direction, Log& log, WalletView& local, WalletView& remote, LastSyncView& lastSync,
              const std::wstring& backupFolder, bool& changed, const std::atomic<bool>& cancelled,
              MessageBoxes* messageBoxes = nullptr);

} // namespace Sync
