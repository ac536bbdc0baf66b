#pragma once

namespace DBWallet {

// The password of a wallet without a user password (settings flag 0x0040): its cards are still
// encrypted, under this built-in password.
inline const wchar_t* defaultWalletPassword() { return L"vaultKeeperSeal"; }

} // namespace DBWallet
