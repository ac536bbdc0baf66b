/*
 * Runs one sync over a list of wallet links and records how each link fared in its own state.
 * runSyncDriver makes a RunViews that collects the views, and runPasses takes the links through
 * three passes. Each link goes to syncLinkSteps, which finds or makes the wallet's two views, adds
 * a last-sync view, has decideSyncType settle the direction and calls syncPair. The passes do not
 * finish the views: they leave commit records, which commitViews works through at the end.
 * EndOfRun sees to the result lines on each way out, and the shared cancel flag is looked at
 * between links.
 */
#include "sync/driver/SyncDriver.h"

#include "base/PathUtils.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/RunTargets.h"
#include "sync/locations/SyncLocation.h"
#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/LocalWalletView.h"

#include <set>

namespace Sync {

namespace {

// The views the run made (it owns them, in creation order) and, per link that got its views, what
// the commit pass finishes.
struct RunViews {
    // Only references are kept, so the run's locations and the link list must outlive this object.
    RunViews(const RunLocations& run, const SyncLinkList& runLinks) : locations(run), links(runLinks) {}

    // Plain pointers that stay valid for the whole run: the links sit in a std::list, whose
    // elements do not move, and the views are held by unique_ptr, so a growing walletViews moves
    // only the pointers. One view can stand in several commits, because links and sweeps share
    // views.
    struct Commit {
        uint32_t* state;
        WalletView* local;
        WalletView* remote;
        LastSyncView* lastSync;
    };
    // Local, remote and last-sync views lie here side by side, so a search has to check the kind
    // of a view as well as its path.
    std::vector<std::unique_ptr<WalletView>> walletViews;
    std::vector<Commit> commits;
    // What the locations are handed for the views they make.
    const RunLocations& locations;
    // The full list, needed to find the other links of the same wallet in otherLastSyncPaths.
    const SyncLinkList& links;
};

void releaseAllFtpConnections(const FtpViews& ftpViews)
{
    // The hook may be unset in a run without FTP, and calling an empty std::function throws.
    if (ftpViews.releaseAllConnections)
        ftpViews.releaseAllConnections();
}

// Writes the run's result lines exactly once: at the normal end, or when an exception leaves the
// driver (then its own failures are swallowed, the first exception goes on).
class EndOfRun {
public:
    EndOfRun(Log& log, const SyncLinkList& links, const std::atomic<bool>& cancelled, const FtpViews& ftpViews)
        : m_log(log), m_links(links), m_cancelled(cancelled), m_ftpViews(ftpViews)
    {}
    // A copy would carry its own m_finished and could write the result lines a second time.
    EndOfRun(const EndOfRun&) = delete;
    EndOfRun& operator=(const EndOfRun&) = delete;
    ~EndOfRun()
    {
        // Does nothing after an explicit finish. It matters for exceptions that runSyncDriver does
        // not catch, and nothing may escape here, because an exception leaving a destructor
        // terminates the program.
        try {
            finish(true);
        } catch (...) {
        }
    }

    void finish(bool endedByException)
    {
        if (m_finished)
            return;
        // Set before the log is written: if logging throws, the destructor's call must not start
        // the result lines again.
        m_finished = true;
        bool anyHealthy = false, anyNot = false;
        // The conditional picks which flag to set. One healthy and one failed link set both flags,
        // and an empty list sets neither.
        for (const SyncLinkInfo& record : m_links)
            (record.state == kLinkHealthy ? anyHealthy : anyNot) = true;
        m_log.logRunResult(m_cancelled, endedByException, anyHealthy, anyNot, static_cast<int>(m_links.size()));
        m_log.endRun();
        releaseAllFtpConnections(m_ftpViews);
    }

private:
    Log& m_log;
    const SyncLinkList& m_links;
    const std::atomic<bool>& m_cancelled;
    const FtpViews& m_ftpViews;
    bool m_finished = false;
};

void countStep(StepCounter& steps)
{
    // Adds one step but does not go past the total. Links of no direction need this limit: pass 3
    // counts them, while countSyncSteps gives them no step. A failed exchange reloads done, so the
    // limit is tested again with the current value.
    int32_t done = steps.done.load();
    while (done < steps.total.load() && !steps.done.compare_exchange_weak(done, done + 1)) {
    }
}

std::wstring skipLeadingTabs(const std::wstring& text)
{
    // For an empty text or one of tabs only, the search gives npos, which substr would reject with
    // an exception; the minimum turns that into an empty result.
    return text.substr(std::min(text.find_first_not_of(L'\t'), text.size()));
}

// The wallet's name for the messages: its file name without the ".wlt" extension.
std::wstring walletNameOf(WalletView& local)
{
    std::wstring name = getFileNamePart(local.getPath().c_str());
    // Cuts four characters without looking at them: "Savings.wlt" has 11 and becomes "Savings"
    // with 7. A name shorter than four becomes empty instead of wrapping around below zero.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return name;
}

// Dropbox views are asked for separately. For both kinds decideSyncType refuses to create a
// missing local wallet from the remote one.
bool isCloudDrive(WalletView& view) { return view.isDropbox() || view.isCloudDrive(); }

// Gives all links of a wallet the same local view, so a later link works on the object an earlier
// link has already synced. The reference stays valid when more views are added, since the vector
// holds pointers.
WalletView& localViewFor(const std::wstring& walletPath, RunViews& views)
{
    // Tabs are removed before the comparison, so a path with leading tabs finds the view that was
    // made without them.
    const std::wstring path = skipLeadingTabs(walletPath);
    for (const std::unique_ptr<WalletView>& view : views.walletViews)
        if (dynamic_cast<LocalWalletView*>(view.get()) && view->getPath() == path)
            return *view;
    views.walletViews.push_back(std::make_unique<LocalWalletView>(path.c_str(), nullptr));
    return *views.walletViews.back();
}

// Lets the location itself say whether an existing view is the one for this wallet, and makes a
// new one only if none is. Second sweeps and repeated links therefore reuse the view.
WalletView& remoteViewFor(SyncLinkInfo& record, RunViews& views, MessageBoxes* messageBoxes, Log& log)
{
    SyncLocation& location = *record.syncLocation;
    bool placeHasViews = false;
    for (const std::unique_ptr<WalletView>& view : views.walletViews) {
        if (location.ownsWalletView(view.get(), record.walletPath))
            return *view;
        placeHasViews = placeHasViews || location.isWalletViewInLocation(view.get());
    }
    // Questions about the place were asked for the first of its views already.
    std::unique_ptr<WalletView> view =
        location.createWalletView(record.walletPath, placeHasViews ? nullptr : messageBoxes, views.locations, log);
    // Unlike an unavailable location, which only stops its own link, a location that returns no
    // view ends the whole run through this exception.
    if (!view)
        throw SyncExceptionEx(70, record.location.c_str());
    views.walletViews.push_back(std::move(view));
    return *views.walletViews.back();
}

// The last-sync copies of the wallet's other links: another computer may carry their states into
// this link's file.
std::vector<std::wstring> otherLastSyncPaths(const SyncLinkInfo& record, const SyncLinkList& links)
{
    std::vector<std::wstring> paths;
    for (const SyncLinkInfo& other : links)
        if (&other != &record && other.walletPath == record.walletPath)
            paths.push_back(lastSyncPathFor(other, other.walletPath));
    const std::wstring own = lastSyncPathFor(record, record.walletPath);
    // Another link may lead to the same last-sync path as this one; without the erase the link's
    // own copy would be passed off as a different link's.
    std::erase(paths, own);
    return paths;
}

// Takes one link from the availability check to afterSync. Each early return leaves the remaining
// steps undone, and the link's state then tells the callers whether to visit it again.
void syncLinkSteps(SyncLinkInfo& record, bool& changed, RunViews& views, Log& log, MessageBoxes* messageBoxes,
                   const std::atomic<bool>& cancelled, WalletPasswordPrompter* prompter)
{
    const std::wstring walletPath = record.walletPath;
    // A copy, because decideSyncType may turn a two-way link into a one-way copy for this run; the
    // record keeps the direction the link was set up with.
    uint32_t direction = record.direction;
    SyncLocation& location = *record.syncLocation;
    if (!location.isAvailable(walletPath, record, views.locations, log))
        return;

    WalletView& local = localViewFor(walletPath, views);
    local.setPrompter(prompter);
    WalletView& remote = remoteViewFor(record, views, messageBoxes, log);
    remote.setPrompter(prompter);
    // Both sides must keep file sections before the last-sync view is told to; one side that does
    // not is enough to turn it off.
    const bool keepsSections = local.keepsFileSections() && remote.keepsFileSections();
    // Made anew on every visit, unlike the local and remote views, so a link visited in two sweeps
    // has two last-sync views and two commits.
    views.walletViews.push_back(std::make_unique<LastSyncView>(
        TandrelSyncContext::instance(), lastSyncPathFor(record, walletPath).c_str(), keepsSections));
    auto& lastSync = static_cast<LastSyncView&>(*views.walletViews.back());
    lastSync.setOtherLinks(otherLastSyncPaths(record, views.links));
    // Recorded before the checks below, so the views of a link that stops at one of them still go
    // through commitViews.
    views.commits.push_back({&record.state, &local, &remote, &lastSync});

    log.logSyncingPair(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), static_cast<int>(direction));
    if (!location.checkBeforeSync(local, remote, lastSync, record, log))
        return;
    // decideSyncType starts by setting the state it is given to healthy. A local variable keeps
    // that from wiping what the record holds; only a bad outcome is copied over.
    uint32_t state = kLinkHealthy;
    decideSyncType(local, remote, direction, state, messageBoxes, log);
    if (state != kLinkHealthy) {
        record.state = state;
        return;
    }
    if (!location.beforeSync(local, remote, lastSync, direction, record, log))
        return;
    const bool ok = syncPair(direction, log, local, remote, lastSync, makeSyncDataFolder(record.syncDataFolderName),
                             changed, cancelled, messageBoxes);
    if (!ok)
        record.state = kLinkFailed;
    // Called after a failed sync too, with ok telling the location which it was.
    location.afterSync(local, remote, lastSync, ok, cancelled, changed, record, log);
}

// A link that failed while its location lacks its log-in's secret says why beside the failure.
void syncLink(SyncLinkInfo& record, bool& changed, RunViews& views, Log& log, MessageBoxes* messageBoxes,
              const std::atomic<bool>& cancelled, WalletPasswordPrompter* prompter)
{
    syncLinkSteps(record, changed, views, log, messageBoxes, cancelled, prompter);
    const std::wstring& reason = record.syncLocation->missingLoginReason();
    if (record.state != kLinkHealthy && !reason.empty())
        log.logMissingLogin(reason.c_str());
}

bool isTwoWayOf(const SyncLinkInfo& record, const std::wstring& walletPath)
{
    // Paths are compared exactly, so two spellings of one path form two groups.
    return record.direction == kSyncTwoWay && record.walletPath == walletPath;
}

// Syncs all two-way links of one wallet, repeatedly if needed. With links A and B, a change that B
// brings in during the first sweep reaches A only when A is visited again, hence the second sweep.
// The number of links limits the sweeps, so a wallet that keeps changing cannot hold the run up
// forever.
void syncWalletGroup(const std::wstring& walletPath, SyncLinkList& links, const std::atomic<bool>& cancelled,
                     RunViews& views, Log& log, MessageBoxes* messageBoxes, WalletPasswordPrompter* prompter)
{
    int count = 0;
    for (const SyncLinkInfo& record : links)
        count += isTwoWayOf(record, walletPath) ? 1 : 0;
    if (count < 1 || cancelled)
        return;
    for (int sweep = 0; sweep < count && !cancelled; ++sweep) {
        bool changedInSweep = false;
        for (SyncLinkInfo& record : links) {
            if (!isTwoWayOf(record, walletPath) || record.state != kLinkHealthy)
                continue;
            bool changed = false;
            syncLink(record, changed, views, log, messageBoxes, cancelled, prompter);
            // syncLink reports on one link only, so the results are gathered; otherwise a quiet
            // last link would hide a change made by an earlier one.
            changedInSweep = changedInSweep || changed;
            // A link that drops out also lowers the limit: with three links, one failing in the
            // first sweep leaves room for one more sweep instead of two.
            if (record.state != kLinkHealthy)
                --count;
            if (cancelled)
                break;
        }
        // A sweep without a change has nothing left to carry to the other links.
        if (!changedInSweep)
            break;
    }
}

// Visits once each healthy link whose direction the pass accepts. A link that had already failed
// is passed over without counting a step, while one that fails during its visit does count.
void runOneWayPass(SyncLinkList& links, bool (*inPass)(uint32_t direction), const std::atomic<bool>& cancelled,
                   RunViews& views, Log& log, MessageBoxes* messageBoxes, StepCounter& steps,
                   WalletPasswordPrompter* prompter)
{
    if (cancelled)
        return;
    for (SyncLinkInfo& record : links) {
        if (!inPass(record.direction) || record.state != kLinkHealthy)
            continue;
        bool changed = false;
        syncLink(record, changed, views, log, messageBoxes, cancelled, prompter);
        countStep(steps);
        if (cancelled)
            return;
    }
}

// Finishes one view of a commit record; a failure is logged and fails the link.
bool finishView(WalletView& view, uint32_t& state, Log& log)
{
    try {
        view.finish();
        return true;
    } catch (const RecordNotSaved&) {
        // Left for finishLastSync to report. Coming from a local or remote view it would leave the
        // commit pass and end the run.
        throw;
    } catch (const SyncException& exception) {
        log.logException(exception);
        // A link already marked as skipped keeps that state instead of being turned into a failed
        // one.
        if (state == kLinkHealthy)
            state = kLinkFailed;
        return false;
    }
}

// Once its last-sync copy is kept the pair is synchronized: a record beside the copy that could
// not be written is an error of its own that says so, and fails nothing.
void finishLastSync(RunViews::Commit& commit, Log& log)
{
    try {
        finishView(*commit.lastSync, *commit.state, log);
    } catch (const RecordNotSaved& failure) {
        log.logRecordNotSaved(failure.isEarlierBase(), commit.local->getDisplayName().c_str(),
                              commit.remote->getLocationPath().c_str(), failure.path().c_str(),
                              failure.cause().c_str());
    }
}

// Finishes each pair in a fixed order: local, remote, then last-sync copy. If the local view
// fails, the remote one is not finished for this commit, and if either fails, the last-sync copy
// is left for the next run, since it would otherwise describe a sync that did not reach both
// sides.
void commitViews(RunViews& views, Log& log)
{
    for (RunViews::Commit& commit : views.commits) {
        const bool localDone = finishView(*commit.local, *commit.state, log);
        const bool remoteDone = localDone && finishView(*commit.remote, *commit.state, log);
        if (remoteDone)
            finishLastSync(commit, log);
        else
            commit.lastSync->leaveForNextRun();
    }
}

// The three passes over the links, then the commit pass.
void runPasses(SyncLinkList& links, const std::atomic<bool>& cancelled, RunViews& views, Log& log,
               MessageBoxes* messageBoxes, StepCounter& steps, WalletPasswordPrompter* prompter)
{
    log.beginRun();
    // Every location is prepared before the first link is synced, whatever the state of its link.
    for (SyncLinkInfo& record : links)
        record.syncLocation->prepareForSync(record.walletPath, record.direction);

    // Wallets overwritten from their location come first, so the new content can go on in the same
    // run: a wallet fetched from one place is then synced with its two-way places and finally
    // copied to those it overwrites.
    runOneWayPass(
        links, [](uint32_t direction) { return direction == kSyncRemoteOverwritesLocal; }, cancelled, views, log,
        messageBoxes, steps, prompter);

    if (!cancelled) {
        // The first two-way link of a wallet syncs the whole group; the set keeps its other links
        // from starting the group again.
        std::set<std::wstring> handledWallets;
        for (SyncLinkInfo& record : links) {
            if (record.direction != kSyncTwoWay || handledWallets.count(record.walletPath))
                continue;
            const std::wstring walletPath = record.walletPath;
            syncWalletGroup(walletPath, links, cancelled, views, log, messageBoxes, prompter);
            handledWallets.insert(walletPath);
            // One step per wallet, however many links or sweeps it took, which matches how
            // countSyncSteps counts two-way wallets.
            countStep(steps);
            if (cancelled)
                break;
        }
    }

    runOneWayPass(
        links, [](uint32_t direction) { return direction == kSyncLocalOverwritesRemote || direction == kSyncNothing; },
        cancelled, views, log, messageBoxes, steps, prompter);

    // Also runs after a cancel, so pairs synced before it are still finished. An exception in a
    // pass skips it, and the views are then left unfinished.
    commitViews(views, log);
    // Stands for the constant 1 in countSyncSteps.
    steps.done += 1;
}

} // namespace

void runSyncDriver(SyncLinkList& links, const RunLocations& run, const std::atomic<bool>& cancelled, Log& log,
                   MessageBoxes* messageBoxes, StepCounter& steps, WalletPasswordPrompter* prompter)
{
    releaseAllFtpConnections(run.ftpViews);
    // Declared before the guard: the views are rolled back only after the result lines went out.
    RunViews views(run, links);
    EndOfRun endOfRun(log, links, cancelled, run.ftpViews);
    try {
        runPasses(links, cancelled, views, log, messageBoxes, steps, prompter);
    } catch (const SyncException& exception) {
        // The run's own lines say why it stopped, before its result.
        log.logException(exception);
        // Called here and not left to the destructor, so that a failure while writing the result
        // lines is not swallowed. Exceptions of other types do go by way of the destructor.
        endOfRun.finish(true);
        throw;
    }
    endOfRun.finish(false);
}

// Checks in turn that both files may be read, that each side can be reached and that the wallets
// exist. The caller must test state afterwards, since direction alone does not show a refusal. A
// direction without a case below passes with the state still healthy.
void decideSyncType(WalletView& local, WalletView& remote, uint32_t& direction, uint32_t& state,
                    MessageBoxes* messageBoxes, Log& log)
{
    const std::wstring name = walletNameOf(local);
    state = kLinkHealthy;
    // Failed and not skipped: the volume may be back at the next run, so the link must stay
    // switched on.
    const auto missingLocalWarning = [&] {
        log.logMessage(kLogWarning, 1, 161, local.getDisplayName());
        state = kLinkFailed;
    };
    const auto lostLocalError = [&] {
        log.logMessage(kLogError, 1, 112, local.getDisplayName());
        state = kLinkSkipped;
    };
    // Names the place that lacks the wallet first and the place on the other side second; the
    // callers below swap the two accordingly.
    const auto cannotLocate = [&](const std::wstring& where, const std::wstring& other) {
        log.logMessage(kLogError, 1, 108, name, where, other);
        state = kLinkSkipped;
    };
    const auto inaccessibleRemote = [&] {
        const std::wstring detail = remote.getLocationDetail();
        if (detail.empty())
            log.logMessage(kLogError, 1, 70, remote.getLocationPath());
        else
            log.logMessage(kLogError, 1, 114, remote.getLocationPath(), detail);
        state = kLinkFailed;
    };
    // A file this user may not read is neither missing nor to be replaced: the link fails this
    // time and says what the system said.
    for (WalletView* view : {&local, &remote}) {
        // The local view is asked first and the first failure ends the decision, so at most one of
        // these messages is logged for a link.
        const std::wstring failure = view->accessFailure();
        if (!failure.empty()) {
            log.logMessage(kLogError, 1, 114, view->getPath(), failure);
            state = kLinkFailed;
            return;
        }
    }
    // A question the user cancelled the run instead of answering fails the link for this run only:
    // a skipped link is switched off, which only a No may do.
    const auto askToCreate = [&](const std::wstring& where) {
        // Without message boxes the answer is No, so the link ends up skipped by cannotLocate and
        // nothing is created unasked.
        const int answer =
            messageBoxes ? messageBoxes->walletDoesntExistShouldWeCreateIt(name.c_str(), where.c_str()) : kAnswerNo;
        if (answer == kAnswerCancel)
            state = kLinkFailed;
        return answer == kAnswerYes;
    };

    switch (direction) {
    case kSyncLocalOverwritesRemote:
        if (!local.exists()) {
            if (local.isOnMissingVolume())
                missingLocalWarning();
            else
                cannotLocate(local.getDisplayName(), remote.getLocationPath());
        }
        // Checked even when the local wallet is missing, so both troubles are logged; the state
        // then ends as kLinkFailed, because this check comes last.
        if (!remote.canCreate())
            inaccessibleRemote();
        break;
    case kSyncRemoteOverwritesLocal:
        if (!remote.canCreate())
            inaccessibleRemote();
        else if (!remote.exists())
            cannotLocate(remote.getLocationPath(), local.getDisplayName());
        else if (local.canCreate()) {
            // From a cloud drive a missing local wallet is an error. From other places it passes
            // without a question, as this direction already says that the remote wallet is to be
            // taken.
            if (!local.exists() && isCloudDrive(remote))
                cannotLocate(local.getDisplayName(), remote.getLocationPath());
        } else if (local.isOnMissingVolume())
            missingLocalWarning();
        else
            lostLocalError();
        break;
    case kSyncTwoWay:
        if (!local.canCreate()) {
            if (local.isOnMissingVolume())
                missingLocalWarning();
            else
                cannotLocate(local.getDisplayName(), remote.getLocationPath());
        } else if (!remote.canCreate())
            inaccessibleRemote();
        else {
            // Asked only once both sides can be reached, so a missing wallet is not confused with
            // an unreachable place.
            const bool localExists = local.exists();
            const bool remoteExists = remote.exists();
            if (!localExists && !remoteExists) {
                log.logMessage(kLogError, 1, 110, name, local.getDisplayName(), remote.getLocationPath());
                state = kLinkSkipped;
            } else if (localExists && !remoteExists) {
                if (askToCreate(remote.getLocationPath())) {
                    // Nothing exists on the other side to merge with, so a Yes turns this run into
                    // a plain copy.
                    direction = kSyncLocalOverwritesRemote;
                    log.logMessage(kLogInformation, 1, 117);
                } else if (state != kLinkFailed)
                    cannotLocate(remote.getLocationPath(), local.getDisplayName());
            } else if (!localExists) {
                if (isCloudDrive(remote))
                    cannotLocate(local.getDisplayName(), remote.getLocationPath());
                else if (askToCreate(local.getDisplayName())) {
                    direction = kSyncRemoteOverwritesLocal;
                    log.logMessage(kLogInformation, 1, 118);
                } else if (state != kLinkFailed)
                    cannotLocate(local.getDisplayName(), remote.getLocationPath());
            }
        }
        break;
    default: break;
    }
}

bool syncPair(uint32_t direction, Log& log, WalletView& local, WalletView& remote, LastSyncView& lastSync,
              const std::wstring& backupFolder, bool& changed, const std::atomic<bool>& cancelled,
              MessageBoxes* messageBoxes)
{
    // Old backups are pruned before this sync can add its own.
    pruneBackups(backupFolder, log);
    // Both views must have their backup settings before syncWallets starts working on them.
    local.setBackupOptions(false, backupFolder.c_str(), false, &log);
    remote.setBackupOptions(true, backupFolder.c_str(), true, &log);
    SyncQaLog& qaLog = SyncQaLog::instance();
    qaLog.logSyncing(local.getDisplayName().c_str(), remote.getDisplayName().c_str(), static_cast<int>(direction));
    bool ok = false;
    {
        // The inner block destroys the attached-file manager before the finishing line is written
        // to the QA log.
        AttachedFileManager files;
        ok = syncWallets(local, remote, lastSync, files, direction, log, qaLog, changed, &cancelled, messageBoxes);
    }
    qaLog.logFinishedSyncing();
    return ok;
}

} // namespace Sync
