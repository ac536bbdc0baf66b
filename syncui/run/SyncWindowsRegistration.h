#pragma once
#include "appkit/services/SyncWindowsService.h"

#include <memory>

// Registers the sync run windows with the application shell (Sync Now, the launch and quit runs,
// whether a run is active); the program keeps the service for its whole run.
std::unique_ptr<SyncWindowsService> registerSyncWindows();
