/*
 * Runs one sync of a wallet pair: the three views are given their file manager and log, then go to
 * a whole copy in one direction or to a staged merge. Each merge stage takes what the earlier ones
 * returned, so their order is fixed, and writes are marked only once the sides are merged.
 * Exceptions from either path meet in one place, which closes the views and turns them into a
 * false return.
 */
#include "sync/pair/SyncWallets.h"

#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/pair/BaseChoice.h"
#include "sync/pair/BaseStanding.h"
#include "sync/pair/MergeCommit.h"
#include "sync/pair/MergeOfSides.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/pair/OneWayCopy.h"
#include "sync/views/LastSyncView.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace Sync {

namespace {

// The pair's views hold its attached file manager while it is merged; each gets back the one it had
// when the merge ends, however it ends, so that none keeps a manager that is gone.
class AttachedFilesHandedOn {
public:
    AttachedFilesHandedOn(AttachedFileManager& files, std::initializer_list<WalletView*> views)
    {
        // A view must be listed once: a second entry would record the new manager as its previous
        // one, and the destructor would put that back last.
        for (WalletView* view : views) {
            m_previous.emplace_back(view, view->attachedFiles());
            view->setAttachedFiles(&files);
        }
    }
    ~AttachedFilesHandedOn()
    {
        for (const auto& [view, previous] : m_previous)
            view->setAttachedFiles(previous);
    }
    // A copy would hand the previous managers back a second time, perhaps while the views are
    // still in use.
    AttachedFilesHandedOn(const AttachedFilesHandedOn&) = delete;
    AttachedFilesHandedOn& operator=(const AttachedFilesHandedOn&) = delete;

private:
    std::vector<std::pair<WalletView*, AttachedFileManager*>> m_previous;
};
// A two-way merge in its stages: open and check; prove descent and choose the base; weigh it; merge
// and judge; commit and record. A cancelled run stops between them and commits nothing.
void mergeTwoWay(WalletView& local, WalletView& remote, LastSyncView& lastSync, Log& log, BaseQALog& qaLog,
                 const std::atomic<bool>* cancelFlag, MessageBoxes* messageBoxes, MergeResult& result)
{
    MergingPair pair(local, remote, lastSync, log, qaLog, cancelFlag, messageBoxes);
    const std::optional<OpenedPair> opened = openAndCheck(pair);
    if (!opened)
        return;
    ChosenBase chosen = chooseBase(pair, *opened);
    const BaseStanding standing = weighBase(pair, *opened, chosen);
    const std::optional<MergedSides> merged = mergeSides(pair, *opened, chosen, standing);
    if (!merged)
        return;
    result = MergeResult{false, false, false};
    MergeWrites writes = markMergeWrites(pair, *opened, chosen, standing, *merged);
    result = commitMergedPair(pair, *opened, chosen, standing, *merged, writes);
}

} // namespace

bool syncWallets(WalletView& local, WalletView& remote, LastSyncView& lastSync, AttachedFileManager& files,
                 uint32_t direction, Log& log, BaseQALog& qaLog, bool& anyChanged, const std::atomic<bool>* cancelFlag,
                 MessageBoxes* messageBoxes)
{
    // Declared outside the try block, so the views still hold this manager while closeAll runs in
    // a handler.
    const AttachedFilesHandedOn handedOn(files, {&local, &remote, &lastSync});
    local.setCancelFlag(cancelFlag);
    remote.setCancelFlag(cancelFlag);
    local.setLog(&log);
    remote.setLog(&log);
    lastSync.setLog(&log);
    // Returns before either wallet is checked or opened, so there is nothing to close.
    if (direction == kSyncNothing) {
        anyChanged = false;
        return true;
    }
    MergeResult result;
    // Clears anyChanged too, as it is already true by the time a copy or merge can throw.
    auto closeAll = [&] {
        local.close(false);
        remote.close(false);
        lastSync.close(false);
        result = MergeResult{false, false, false};
        anyChanged = false;
    };
    try {
        if (!remote.checkValuesAgree()) {
            log.logFoundDifferentKestrinVersionOnDevice();
            return false;
        }
        // A one-way copy counts as a change without comparing the sides; a two-way merge replaces
        // this with its own result.
        anyChanged = true;
        if (direction == kSyncLocalOverwritesRemote) {
            copyWalletOneWay(local, remote, lastSync, qaLog, cancelFlag, true);
            return true;
        }
        if (direction == kSyncRemoteOverwritesLocal) {
            // The location's copy is now the source, so the arguments swap and the last one says
            // that the source is not the local wallet.
            copyWalletOneWay(remote, local, lastSync, qaLog, cancelFlag, false);
            return true;
        }
        mergeTwoWay(local, remote, lastSync, log, qaLog, cancelFlag, messageBoxes, result);
        anyChanged = result.anyChanged;
        if (!anyChanged)
            log.logNeitherSideChangedBySync();
        // Caught apart from SyncException, so that a cancel closes the views without logging an
        // error.
        return true;
    } catch (const CancelledSyncException&) {
        closeAll();
    } catch (const SyncException& exception) {
        closeAll();
        log.logException(exception);
    } catch (...) {
        closeAll();
        log.logUnexpectedCppException();
    }
    return false;
}

} // namespace Sync
