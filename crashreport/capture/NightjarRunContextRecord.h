#pragma once

#include <cstddef>
#include <cstdint>

// The running process's state in a file mapped into memory ("run_context"), so that it survives
// a crash or a kill; the next launch reads the previous record before reusing the file. Native
// byte order, 152 bytes, fields at fixed offsets.
struct NightjarRunContext {
    uint64_t structVersion; // 4; written last during initialisation
    bool isDebuggerAttached;
    bool isLaunching;
    bool isForeground;
    bool isActive;
    bool isTerminating;
    uint8_t padding1[3];
    int64_t thermalState;  // always 0 on Linux, which reports none
    uint64_t bootTime;     // microseconds since 1970, 0 when unknown
    uint8_t machoUUID[16]; // the main executable's build-id
    char sessionId[37];
    uint8_t padding2[3];
    double sessionStartTime; // seconds since 2001-01-01 UTC, 0 without a session
    uint64_t handledCount;
    uint64_t unhandledCount;
    double timestamp; // last update, seconds since 2001-01-01 UTC
    uint64_t hostMemoryFree;
    uint64_t memoryAvailable;
    uint64_t memoryFootprint;
    uint64_t memoryLimit; // footprint + available, 0 when there is no limit
};

static_assert(sizeof(NightjarRunContext) == 152);
static_assert(offsetof(NightjarRunContext, thermalState) == 16 && offsetof(NightjarRunContext, sessionId) == 48 &&
              offsetof(NightjarRunContext, sessionStartTime) == 88 && offsetof(NightjarRunContext, memoryLimit) == 144);

constexpr uint64_t kNJRunContextVersion = 4;

// The current record (valid after NightjarRunContextInit) and the previous run's, or nullptr.
extern NightjarRunContext* nightjarRunContext;
extern const NightjarRunContext* nightjarLastRunContext;

// Stores now in `timestamp`; refreshes the memory figures. Plain C underneath, so crash-time
// code may call them.
void NightjarRunContextUpdateTimestamp();
void NightjarRunContextUpdateMemory();
