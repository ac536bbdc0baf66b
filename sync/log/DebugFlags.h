#pragma once

namespace Sync {

// The sync engine's debug flags: copies of the preferences of the same names, taken at each
// reload (the start of every run and every refresh of the QA log).
void reloadDebugFlags();
bool debugFlagLogUnitTestFtpServer();
bool debugFlagLogBonjour();
bool debugFlagLogSyncSetup();
bool debugFlagLogSyncQaLog();
bool debugFlagWriteLogToTandrel();

} // namespace Sync
