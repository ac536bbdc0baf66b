#pragma once
#include <cstdint>

namespace Sync {

class HeldLogLines;
class Log;
class WalletView;

// Whose data key and key ring both sides keep. Two different wallets merged at the user's word keep
// those of the wallet the link was made with: the local one when the location holds another wallet,
// the location's when another wallet took the linked one's place here. A password of the other
// wallet never becomes the linked one's. Otherwise the rules below choose.
enum class Keeper { ByRules, Local, Remote };

// Refuses pairs whose cards cannot be reconciled, and brings two key-ring wallets onto one card key
// (the keeper's, when there is one). What was re-encrypted is told once that wallet's commit kept it
// (afterCommit).
void checkMergeCompatibility(WalletView& local, WalletView& remote, Log& log, HeldLogLines& afterCommit,
                             Keeper keeper = Keeper::ByRules);
// After the card merge: a password changed on one side reaches the other side and the base. The
// keeper's key ring, when there is one, is the one both keep. Otherwise a side with a password of the
// user's wins over one without (the empty password, or the program's built-in key of a wallet the
// user set no password for); then the password set last (PasswordRecency), whatever the base says;
// only when that cannot tell does the base: agreedPasswordKey is the password key both sides had at
// the last sync when the base was dropped for this merge (0: the base's own), and a side still on it
// has not changed its password since.
void reconcileKeyRings(WalletView& local, WalletView& remote, WalletView& lastSync, HeldLogLines& afterCommit,
                       Keeper keeper = Keeper::ByRules, uint64_t agreedPasswordKey = 0);

// The steps, for the tests.
bool unlockWithRemotePassword(WalletView& local, WalletView& remote);
bool reconcileCardKeys(WalletView& local, WalletView& remote, HeldLogLines& afterCommit,
                       Keeper keeper = Keeper::ByRules);
void copyKeyRing(WalletView& source, WalletView& destination, WalletView& lastSync, HeldLogLines& afterCommit);

} // namespace Sync
