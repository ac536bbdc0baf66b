#pragma once
#include "appkit/services/SyncStartMethod.h"
#include "sync/setup/SyncSetupModel.h"

#include <cstdint>
#include <vector>

// The four sync switches of the preferences.
struct SyncSwitches {
    bool syncOnStart = false;
    bool syncOnClose = false;
    bool cloudSyncOnStart = false;
    bool cloudSyncOnClose = false;
};

// What a request to synchronize comes to: the links offered (none: no window), whether the window
// opens on the progress view (the run starts by itself) or on the list, and whether the run may ask
// for a missing approval.
struct SyncRunChoice {
    std::vector<WalletTargetLink> links;
    bool progressMode = false;
    bool canPrompt = true;
};

// Launch and quit runs take only folder links (plain switch) and cloud links (cloud switch), never
// phones.
SyncRunChoice chooseSyncRun(SyncStartMethod startMethod, const std::vector<WalletTargetLink>& candidates,
                            const SyncSwitches& switches, int32_t syncConfirm);
