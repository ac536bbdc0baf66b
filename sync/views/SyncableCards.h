#pragma once
#include <cstdint>
#include <functional>

namespace DBWallet {
class DDCardRec;
class Wallet;
} // namespace DBWallet

namespace Sync {

class WalletView;

// Hands each stored card of the wallet, with its id, to `take`. A card without an id, or with a
// plain protected part, stops the sync; so does a failed listing (`failureKey`, or the side's
// damage when the file is no wallet).
void listSyncableCards(DBWallet::Wallet& wallet, WalletView& side, const wchar_t* failureKey,
                       const std::function<void(int64_t, const DBWallet::DDCardRec&)>& take);

} // namespace Sync
