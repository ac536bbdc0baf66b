#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CloudWalletProtocol;

// The saved sync set-up as the shell's security manager reads it: each link of a wallet with what
// the link's target is, and the maker of the matching cloud wallet. Holds none of the sync engine's
// types in its interface, so that the shell's side can include it.
class SavedSyncLinks {
public:
    struct Link {
        bool isCloud = false;
        QString serviceName;
        int32_t direction = 0;
        QString walletPath;
        // The cloud wallet of the link's wallet at the target; null for kinds without one.
        std::function<std::shared_ptr<CloudWalletProtocol>()> makeCloudWallet;
    };

    SavedSyncLinks();
    ~SavedSyncLinks();
    SavedSyncLinks(const SavedSyncLinks&) = delete;
    SavedSyncLinks& operator=(const SavedSyncLinks&) = delete;

    // Reads the set-up the sync windows saved.
    void load();
    // One link per known target, in the set-up's order.
    std::vector<Link> linksOfWallet(const QString& walletPath) const;

private:
    struct Setup;
    std::unique_ptr<Setup> m_setup;
};

// A new build runs for the first time: the sync engine starts its grace period before raising the
// format of the cloud wallets.
void tellSyncEngineOfSoftwareUpdate();
