#pragma once

namespace Sync {

class Log;
class SLDAT;

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key.
void checkMergeCompatibility(SLDAT& local, SLDAT& remote, Log& log);
// After the card merge: a password changed on one side reaches the other side and the base.
void reconcileKeyRings(SLDAT& local, SLDAT& remote, SLDAT& lastSync, Log& log);

// The steps, for the tests.
bool unlockWithRemotePassword(SLDAT& local, SLDAT& remote);
bool reconcileCardKeys(SLDAT& local, SLDAT& remote, Log& log);
void copyKeyRing(SLDAT& source, SLDAT& destination, SLDAT& lastSync, Log& log);

} // namespace Sync
