/*
 * Keeps five boolean preferences in atomics, so a flag can be read on any thread without opening
 * the settings; all are false until the first reloadDebugFlags, and a changed preference shows
 * only after the next one.
 */
#include "sync/log/DebugFlags.h"

#include "base/UserDefaults.h"

#include <atomic>

namespace Sync {

namespace {

// The preference keys, in the order of the flags.
constexpr const char* kFlagKeys[] = {"logUnitTestFtpServer", "logBonjour", "logSyncSetup", "logSyncQaLog",
                                     "writeLogToTandrel"};
constexpr int kFlagCount = sizeof kFlagKeys / sizeof kFlagKeys[0];

std::atomic<bool> g_flags[kFlagCount];

} // namespace

void reloadDebugFlags()
{
    const std::unique_ptr<QSettings> defaults = cpplib::openUserDefaults();
    for (int i = 0; i < kFlagCount; ++i)
        g_flags[i] = defaults->value(QLatin1String(kFlagKeys[i]), false).toBool();
}

// The index is the key's position in kFlagKeys, so moving a key there changes what these return.
bool debugFlagLogUnitTestFtpServer() { return g_flags[0]; }
bool debugFlagLogBonjour() { return g_flags[1]; }
bool debugFlagLogSyncSetup() { return g_flags[2]; }
bool debugFlagLogSyncQaLog() { return g_flags[3]; }
bool debugFlagWriteLogToTandrel() { return g_flags[4]; }

} // namespace Sync
