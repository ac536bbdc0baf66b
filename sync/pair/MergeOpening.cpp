#include "sync/pair/MergeOpening.h"

#include "sync/contents/SyncTypes.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/WalletSoundness.h"

#include <algorithm>

namespace Sync {

bool agreesToMerge(WalletView& local, WalletView& remote, MessageBoxes* messageBoxes, DifferentWalletAt where)
{
    const std::wstring name = where == DifferentWalletAt::ThisComputer ? local.getDisplayName() : local.getWalletName();
    return messageBoxes && messageBoxes->differentWalletShouldWeMergeIt(name.c_str(), remote.getMessageName().c_str(),
                                                                        where) == kAnswerYes;
}
bool holdsLastWrite(LastSyncView& lastSync, WalletView& local)
{
    const std::optional<DescentEvidence> evidence = lastSync.descentEvidence();
    const CopyMarks marks = local.copyMarks();
    return evidence && evidence->knowsLocal && (evidence->localDescends(marks) || evidence->localPastItsRecord(marks));
}
std::unique_ptr<DBWallet::Cryptor> checkBeforeMerge(WalletView& local, WalletView& remote, LastSyncView& lastSync,
                                                    const std::optional<RemoteIdentity>& recorded, Log& log,
                                                    HeldLogLines& afterCommit, MessageBoxes* messageBoxes,
                                                    Keeper& keeper)
{
    refuseDamagedWallet(remote, false, nullptr);
    lastSync.open(kOpenOrCreate);
    // Where the location holds another wallet, the question about it covers the pair.
    if (!isSameWallet(recorded, RemoteIdentity::of(remote), local, lastSync, lastSync.wasCreated(), remote))
        keeper = Keeper::Local;
    else if (!isSameLocalWallet(recorded, local, lastSync, lastSync.wasCreated(), holdsLastWrite(lastSync, local)))
        keeper = Keeper::Remote;
    // No reads nothing that needs a password.
    if (keeper == Keeper::Local && !agreesToMerge(local, remote, messageBoxes, DifferentWalletAt::Location))
        throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTWALLET, remote.getMessageName().c_str(),
                            local.getDisplayName().c_str());
    if (keeper == Keeper::Remote && !agreesToMerge(local, remote, messageBoxes, DifferentWalletAt::ThisComputer))
        throw SyncException(IDS_SYNCEXCEPTION_REPLACEDWALLET, local.getDisplayName().c_str(),
                            remote.getMessageName().c_str());
    // Merged at the user's word, the other wallet becomes the linked one: its data key too.
    checkMergeCompatibility(local, remote, log, afterCommit, keeper);
    std::unique_ptr<DBWallet::Cryptor> key = keyForChecks(local, remote);
    refuseDamagedWallet(remote, true, key.get());
    return key;
}

std::optional<OpenedPair> openAndCheck(MergingPair& pair)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    if (pair.cancelled())
        return std::nullopt;
    local.open(kOpenReadWrite);
    if (pair.cancelled())
        return std::nullopt;
    remote.setConversionVersion(local.getDatabaseVersion());
    remote.open(kOpenReadWrite);
    if (pair.cancelled())
        return std::nullopt;
    lastSync.setTargetVersion(std::min(local.getDatabaseVersion(), remote.getDatabaseVersion()));
    OpenedPair opened;
    lastSync.takeStoppedMerge(local.copyMarks(), remote);
    // A run stopped after the location took its write, whose write the local wallet lacks: the
    // wallet was put back since, whatever it holds of the sync before. Read before the copy is
    // opened, which replaces what that run left beside it.
    opened.stoppedWriteLost = lastSync.stoppedWriteNotHeldBy(local.copyMarks(), remote.copyMarks());
    const std::optional<RemoteIdentity> recorded = lastSync.recordedRemote();
    opened.key = checkBeforeMerge(local, remote, lastSync, recorded, pair.log, pair.afterCommit, pair.messageBoxes,
                                  opened.keeper);
    opened.otherWallet = opened.keeper != Keeper::ByRules;
    // Deletions and changed-back values are taken only against a base both sides are shown to
    // descend from: the last-sync copy, or the one before it when a replica written apart took
    // the place of this computer's last upload.
    // A local part missing from the evidence proves nothing.
    opened.localMarks = local.copyMarks();
    opened.evidence = lastSync.descentEvidence();
    opened.localShown =
        opened.otherWallet || lastSync.wasCreated() || !opened.evidence ||
        (!opened.stoppedWriteLost && opened.evidence->knowsLocal && opened.evidence->localDescends(opened.localMarks));
    return opened;
}

} // namespace Sync
