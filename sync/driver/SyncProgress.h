#pragma once
#include "sync/driver/SyncDriver.h"
#include "sync/log/SyncResultCode.h"

namespace Sync {

struct StepCounter;

// The steps of a run: 1, plus each phone location of a healthy link, each link of direction 1 or
// 2, and each wallet of two-way links.
int32_t countSyncSteps(const SyncLinkList& links);

// The progress value (0-50) of one tick: done × (50 / total) at once when a step ends, creeping one
// a tick through the current step (not while a question is shown) and stopping one short of the
// next step's value. With more than 50 steps it is done × 50 / total.
int32_t nextProgressValue(StepCounter& steps);

} // namespace Sync
