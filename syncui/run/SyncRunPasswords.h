#pragma once
#include "sync/passwords/SyncPasswordCache.h"

#include <utility>
#include <vector>

class PassCache;

// What the run's password cache held when the run started, for the engine's thread (the cache itself is
// main-thread only). Passwords are kept in wiping buffers.
class SyncRunPasswords : public Sync::SyncPasswordCache {
public:
    explicit SyncRunPasswords(const PassCache& cache);
    QStringList walletPaths() const override;
    DBWallet::KeptPassword passwordForWallet(const QString& walletPath) const override;

private:
    std::vector<std::pair<QString, DBWallet::KeptPassword>> m_passwords;
};
