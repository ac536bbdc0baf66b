#pragma once
#include <cstdint>

// Why a sync run was asked for. The numbers are the ones the shell and the run window have always
// passed (2 was never used).
enum class SyncStartMethod : int32_t {
    Launch = 0,  // "SyncOnStart" or "CloudSyncOnStart" is set
    Quit = 1,    // "SyncOnClose" or "CloudSyncOnClose" is set; the wallets are not reopened
    SyncNow = 3, // the menu command, and after the sync set-up; shows the result
};
