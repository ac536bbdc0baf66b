/*
 * Measures a run for a progress display running from 0 to 50. countSyncSteps works out the number
 * of steps from the links, and nextProgressValue turns the shared StepCounter into the value for
 * one tick.
 */
#include "sync/driver/SyncProgress.h"

#include "sync/delegate/StepCounter.h"
#include "sync/locations/LocationKindFacts.h"
#include "sync/locations/SyncLocation.h"
#include "sync/pair/SyncWallets.h"

#include <set>
#include <string>

namespace Sync {

int32_t countSyncSteps(const SyncLinkList& links)
{
    // Sets, so links that share a location or a two-way wallet add one step together.
    std::set<std::wstring> phoneLocations, twoWayWallets;
    int32_t oneWay = 0;
    for (const SyncLinkInfo& record : links) {
        if (factsOfKind(static_cast<SyncLocationKind>(record.kind)).progressStepPerLocation &&
            record.state == kLinkHealthy)
            phoneLocations.insert(record.location);
        if (record.direction == kSyncLocalOverwritesRemote || record.direction == kSyncRemoteOverwritesLocal)
            ++oneWay;
        else if (record.direction == kSyncTwoWay)
            twoWayWallets.insert(record.walletPath);
    }
    return 1 + static_cast<int32_t>(phoneLocations.size()) + oneWay + static_cast<int32_t>(twoWayWallets.size());
}

int32_t nextProgressValue(StepCounter& steps)
{
    const int32_t total = steps.total;
    if (total <= 0)
        return 0;
    const int32_t done = steps.done;
    const int32_t per = 50 / total;
    if (per == 0)
        return done * 50 / total;
    int32_t shown = steps.shown;
    const int32_t base = done * per;
    // The value does not fall back. With 4 steps per is 12: after one step it jumps to 12, then
    // creeps up to 23.
    if (base > shown)
        shown = base;
    else if (!steps.paused && shown < (done + 1) * per - 1)
        ++shown;
    // With all 4 steps done the creep could reach 59.
    if (shown > 50)
        shown = 50;
    steps.shown = shown;
    return shown;
}

} // namespace Sync
