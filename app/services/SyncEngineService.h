#pragma once

// What the shell tells the sync engine.
class SyncEngineService {
public:
    virtual ~SyncEngineService() = default;
    // A new build runs for the first time.
    virtual void onSoftwareUpdate() = 0;
};
