#pragma once
#include "sync/api/SyncLinksView.h"

#include <memory>

// What the shell tells and asks the sync engine.
class SyncEngineService {
public:
    virtual ~SyncEngineService() = default;
    // A new build runs for the first time.
    virtual void onSoftwareUpdate() = 0;
    // The saved sync set-up's links as they are now; none while the engine keeps no set-up.
    virtual std::unique_ptr<SyncLinksView> savedSyncLinks() { return nullptr; }
};
