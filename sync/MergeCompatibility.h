#pragma once
#include <cstdint>

namespace Sync {

class HeldLogLines;
class Log;
class WalletView;

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key.
// With localKeepsKey (the remote is a different wallet merged at the user's word) the local data
// key is the one both keep, so the location's file becomes this wallet and no longer the other's.
// What was re-encrypted is told once that wallet's commit kept it (afterCommit).
void checkMergeCompatibility(WalletView& local, WalletView& remote, Log& log, HeldLogLines& afterCommit,
                             bool localKeepsKey = false);
// After the card merge: a password changed on one side reaches the other side and the base. With
// localKeepsPassword (the remote is a different wallet merged at the user's word) the local key
// ring is the one both keep: a password of the other wallet never becomes the local one's.
// Otherwise the password set last (PasswordRecency) is the one both keep, whatever the base says;
// only when that cannot tell does the base: agreedPasswordKey is the password key both sides had
// at the last sync when the base was dropped for this merge (0: the base's own), and a side still
// on it has not changed its password since.
void reconcileKeyRings(WalletView& local, WalletView& remote, WalletView& lastSync, HeldLogLines& afterCommit,
                       bool localKeepsPassword = false, uint64_t agreedPasswordKey = 0);

// The steps, for the tests.
bool unlockWithRemotePassword(WalletView& local, WalletView& remote);
bool reconcileCardKeys(WalletView& local, WalletView& remote, HeldLogLines& afterCommit, bool localKeepsKey = false);
void copyKeyRing(WalletView& source, WalletView& destination, WalletView& lastSync, HeldLogLines& afterCommit);

} // namespace Sync
