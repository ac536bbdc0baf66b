#include "sync/KeptBases.h"

#include "sync/LastSyncView.h"
#include "sync/TandrelSyncContext.h"

namespace Sync {

namespace {

// The earlier base's evidence; nothing when there is none, or it cannot be read.
std::optional<DescentEvidence> earlierEvidence(LastSyncView& lastSync)
{
    const std::wstring path = lastSync.earlierBasePath();
    if (path.empty())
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

Ancestry findAncestry(LastSyncView& lastSync, WalletView& remote)
{
    if (lastSync.wasCreated())
        return Ancestry::LastBase;
    const CopyMarks copy = remote.copyMarks();
    const bool withoutMarks = remote.hasWritersWithoutMarks();
    const std::optional<DescentEvidence> last = lastSync.descentEvidence();
    if (last && last->isAncestorOf(copy, withoutMarks))
        return Ancestry::LastBase;
    const std::optional<DescentEvidence> earlier = earlierEvidence(lastSync);
    if (earlier && earlier->isAncestorOf(copy, withoutMarks))
        return Ancestry::EarlierBase;
    return last ? Ancestry::NotShown : Ancestry::NoEvidence;
}

} // namespace Sync
