#include "sync/KeptBases.h"

#include "base/PlatformFactory.h"
#include "sync/LastSyncView.h"
#include "sync/TandrelSyncContext.h"

namespace Sync {

namespace {

// The earlier base's evidence; nothing when there is none, or it cannot be read.
std::optional<DescentEvidence> earlierEvidence(LastSyncView& lastSync, const std::wstring& path)
{
    if (path.empty() || !TandrelSyncContext::instance().getPlatform()->getFileSystem()->fileExists(path.c_str()))
        return std::nullopt;
    try {
        LastSyncView earlier(TandrelSyncContext::instance(), path.c_str(), lastSync.keepsFileSections());
        earlier.open(kOpenSource);
        std::optional<DescentEvidence> evidence = earlier.descentEvidence();
        earlier.close(false);
        return evidence;
    } catch (...) {
        // Missing, damaged or of another version: no earlier base to merge against.
        return std::nullopt;
    }
}

} // namespace

Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local)
{
    Descent descent;
    if (lastSync.wasCreated()) {
        descent.ancestry = Ancestry::LastBase;
        return descent;
    }
    const CopyMarks copy = remote.copyMarks();
    const bool withoutMarks = remote.hasWritersWithoutMarks();
    const std::optional<DescentEvidence> last = lastSync.descentEvidence();
    // Counts set by two computers under one id prove nothing: the marks decide.
    descent.sharedWriter = last && last->writerSharedIn(copy, local);
    if (descent.sharedWriter)
        lastSync.takeFreshWriter();
    const bool countsTrusted = !descent.sharedWriter;
    if (last && last->isAncestorOf(copy, withoutMarks, countsTrusted)) {
        descent.ancestry = Ancestry::LastBase;
        descent.known = last->copyCounts;
        return descent;
    }
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::wstring path = lastSync.earlierBasePath(n);
        const std::optional<DescentEvidence> earlier = earlierEvidence(lastSync, path);
        if (earlier && earlier->isAncestorOf(copy, withoutMarks, countsTrusted)) {
            descent.ancestry = Ancestry::EarlierBase;
            descent.known = earlier->copyCounts;
            descent.earlierPath = path;
            return descent;
        }
    }
    descent.ancestry = last ? Ancestry::NotShown : Ancestry::NoEvidence;
    return descent;
}

} // namespace Sync
