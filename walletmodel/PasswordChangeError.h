#pragma once
#include "walletmodel/WalletError.h"

#include <cstdint>

namespace DBWallet {
class WalletDatabase;
}

// The error of a password change that failed with the code. When cards of the wallet cannot be
// re-encrypted, which stops a change, the error names them (at most 25) so the user can fix or
// delete them.
WalletError passwordChangeError(DBWallet::WalletDatabase& wallet, uint32_t code);
