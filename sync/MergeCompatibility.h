#pragma once

namespace Sync {

class Log;
class WalletView;

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key.
void checkMergeCompatibility(WalletView& local, WalletView& remote, Log& log);
// After the card merge: a password changed on one side reaches the other side and the base. With
// localKeepsPassword (the remote is a different wallet merged at the user's word) the local key
// ring is the one both keep: a password of the other wallet never becomes the local one's.
void reconcileKeyRings(WalletView& local, WalletView& remote, WalletView& lastSync, Log& log,
                       bool localKeepsPassword = false);

// The steps, for the tests.
bool unlockWithRemotePassword(WalletView& local, WalletView& remote);
bool reconcileCardKeys(WalletView& local, WalletView& remote, Log& log);
void copyKeyRing(WalletView& source, WalletView& destination, WalletView& lastSync, Log& log);

} // namespace Sync
