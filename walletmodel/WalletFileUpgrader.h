#pragma once
#include "walletdb/upgrade/WalletUpgrader.h"

// The engine's upgrader as the facade holds it while an older file waits for its conversion; it
// also tells whether that file has a user password.
class WalletFileUpgrader : public DBWallet::WalletUpgrader {
public:
    bool isSourceNoPasswordWallet() { return source().isNoPasswordWallet(); }
};
