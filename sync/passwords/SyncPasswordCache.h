#pragma once
#include "walletdb/KeptPassword.h"

#include <QString>
#include <QStringList>

namespace Sync {

// The passwords the application keeps for sync (its password cache's sync part), handed to a run:
// the run unlocks the wallets it holds without asking.
class SyncPasswordCache {
public:
    virtual ~SyncPasswordCache() = default;
    // The wallet files it holds passwords of.
    virtual QStringList walletPaths() const = 0;
    virtual DBWallet::KeptPassword passwordForWallet(const QString& walletPath) const = 0;
};

} // namespace Sync
