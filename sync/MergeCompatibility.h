#pragma once
#include <cstdint>

namespace Sync {

class Log;
class WalletView;

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key.
void checkMergeCompatibility(WalletView& local, WalletView& remote, Log& log);
// After the card merge: a password changed on one side reaches the other side and the base. With
// localKeepsPassword (the remote is a different wallet merged at the user's word) the local key
// ring is the one both keep: a password of the other wallet never becomes the local one's.
// agreedPasswordKey is the password key both sides had at the last sync when the base was dropped
// for this merge (0: the base's own); a side still on it has not changed its password since.
void reconcileKeyRings(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log,
                       bool localKeepsPassword = false, uint64_t agreedPasswordKey = 0);

// The steps, for the tests.
bool unlockWithRemotePassword(WalletView& local, WalletView& remote);
bool reconcileCardKeys(WalletView& local, WalletView& remote, Log& log);
void copyKeyRing(WalletView& source, WalletView& destination, WalletView& lastSync, Log& log);

} // namespace Sync
