#pragma once
#include "walletdb/KeptPassword.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Sync {

// The passwords the application keeps for sync (its password cache's sync part): a run unlocks the
// wallets it holds without asking.
class SyncPasswordCache {
public:
    virtual ~SyncPasswordCache() = default;
    // The wallet files it holds passwords of.
    virtual QStringList walletPaths() const = 0;
    virtual DBWallet::KeptPassword passwordForWallet(const QString& walletPath) const = 0;
};

// Set by the application at start-up; none means runs know no passwords beforehand.
void setSyncPasswordCache(std::shared_ptr<SyncPasswordCache> cache);
std::shared_ptr<SyncPasswordCache> syncPasswordCache();

} // namespace Sync
