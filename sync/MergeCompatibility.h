#pragma once

namespace Sync {

class Log;
class SLDAT;

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key.
void checkMergeCompatibility(SLDAT& local, SLDAT& remote, Log& log);
// After the card merge: a password changed on one side reaches the other side and the base. With
// localKeepsPassword (the remote is a different wallet merged at the user's word) the local key
// ring is the one both keep: a password of the other wallet never becomes the local one's.
void reconcileKeyRings(SLDAT& local, SLDAT& remote, SLDAT& lastSync, Log& log, bool localKeepsPassword = false);

// The steps, for the tests.
bool unlockWithRemotePassword(SLDAT& local, SLDAT& remote);
bool reconcileCardKeys(SLDAT& local, SLDAT& remote, Log& log);
void copyKeyRing(SLDAT& source, SLDAT& destination, SLDAT& lastSync, Log& log);

} // namespace Sync
