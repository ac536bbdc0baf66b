#pragma once
#include "appkit/services/SyncWindowsService.h"

#include <memory>

struct SyncLocationKinds;

// The sync run windows as the shell's service (Sync Now, the launch and quit runs, whether a run is
// active, the sync manager, the cloud wallet information and the sync report); the program keeps
// it for its whole run. The windows read the set-up, and the runs' locations make their views, with
// `locations`, which outlives the service.
std::unique_ptr<SyncWindowsService> makeSyncWindows(const SyncLocationKinds& locations);
