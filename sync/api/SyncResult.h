#pragma once
#include <cstdint>

// How a sync run ended, as its caller gets it back and as "lastSyncResult" stores it (the number).
enum class SyncResult : int32_t {
    Succeeded = 1,
    // Finished, with warnings in the sync log.
    FinishedWithMessages = 2,
    // Cancelled, an error logged or the run stopped by an exception.
    Failed = 3,
};
