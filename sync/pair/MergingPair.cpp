/*
 * Gathers what a two-way merge works with; nothing is opened here, and the held lines are tied to
 * the pair's own log.
 */
#include "sync/pair/MergingPair.h"

#include "sync/log/Log.h"

namespace Sync {

MergingPair::MergingPair(WalletView& local, WalletView& remote, LastSyncView& lastSync, Log& log, BaseQALog& qaLog,
                         const std::atomic<bool>* cancelFlag, MessageBoxes* messageBoxes)
    : local(local), remote(remote), lastSync(lastSync), log(log), qaLog(qaLog), cancelFlag(cancelFlag),
      messageBoxes(messageBoxes), afterCommit(log)
{}

} // namespace Sync
