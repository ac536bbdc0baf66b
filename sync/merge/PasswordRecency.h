#pragma once
#include <cstdint>

namespace Sync {

class WalletView;

// Which side of a pair changed its password last. A key-ring wallet's settings record keeps the
// time its password was set (seconds since 1970, UTC, from the clock of the computer where it was
// set), and every sync that hands a key ring on hands that time with it, so the time travels with
// the password it dates. It is the one witness that neither a dropped base, an older base nor a
// file restored from a backup can turn around.
enum class NewerPassword { Local, Remote, Unknown };

// The time a side's password was set; 0 when the wallet keeps none.
uint32_t passwordSetTime(WalletView& side);

// Unknown when the two times are equal or either is missing: the other rules decide then.
NewerPassword newerPassword(WalletView& local, WalletView& remote);

} // namespace Sync
