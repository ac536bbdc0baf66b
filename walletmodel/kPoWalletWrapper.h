#pragma once
#include "walletmodel/WalletError.h"

#include <QString>

// The application's entry to the in-place conversion of the sibling mobile product's wallets.
class kPoWalletWrapper {
public:
    // True when the wallet at the path was converted; otherwise the engine's code as the error.
    static bool kPoWalletConvert(const QString& path, WalletError* error = nullptr);
};
