#pragma once
#include "sync/log/HeldLogLines.h"

#include <atomic>

namespace Sync {

class BaseQALog;
class LastSyncView;
class Log;
class MessageBoxes;
class WalletView;

// Whether the user stopped the run.
inline bool runCancelled(const std::atomic<bool>* flag) { return flag && flag->load(); }

// The pair a two-way merge works on, handed from stage to stage: the local wallet, the location's
// copy and the last-sync copy, with what the run writes to and asks through.
struct MergingPair {
    MergingPair(WalletView& local, WalletView& remote, LastSyncView& lastSync, Log& log, BaseQALog& qaLog,
                const std::atomic<bool>* cancelFlag, MessageBoxes* messageBoxes);
    MergingPair(const MergingPair&) = delete;
    MergingPair& operator=(const MergingPair&) = delete;

    bool cancelled() const { return runCancelled(cancelFlag); }

    WalletView& local;
    WalletView& remote;
    LastSyncView& lastSync;
    Log& log;
    BaseQALog& qaLog;
    const std::atomic<bool>* cancelFlag;
    MessageBoxes* messageBoxes;
    // Lines that wait for the commits that keep what they tell.
    HeldLogLines afterCommit;
};

} // namespace Sync
