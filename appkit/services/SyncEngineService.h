#pragma once
#include "appkit/services/SyncSetupService.h"

#include <memory>

// What the shell tells the sync engine.
class SyncEngineService {
public:
    virtual ~SyncEngineService() = default;
    // A new build runs for the first time.
    virtual void onSoftwareUpdate() = 0;
    // A new, unloaded view of the saved sync set-up; none while the engine keeps no set-up.
    virtual std::unique_ptr<SyncSetup> makeSyncSetup() { return nullptr; }
};
