#pragma once
#include "walletdb/WalletDatabase.h"

namespace DBWallet {

// A wallet database that hands every operation, unchanged, to the database that current()
// names. A holder of databases derives from it and overrides only what it adds.
class WalletDatabaseForwarder : public WalletDatabase {
public:
#define WALLET_DATABASE_OPERATION(result, name, parameters, arguments, fallback)                                       \
    result name parameters override { return current().name arguments; }
#include "walletdb/WalletDatabaseOperations.h"
#undef WALLET_DATABASE_OPERATION

protected:
    virtual WalletDatabase& current() = 0;
};

} // namespace DBWallet
