#pragma once
#include "sync/api/CloudWalletProtocol.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One link of a wallet to a sync location, as the windows outside the sync set-up read it.
struct SyncLinkView {
    QString walletPath;
    // 0 two-way, 1 the local wallet overwrites the location, 2 the location overwrites the local
    // wallet, 3 none.
    int32_t direction = 3;
    bool isCloud = false;
    // The location's service as messages name it ("Dropbox").
    QString serviceName;
    // A new object for the wallet's cloud wallet at the location; empty for kinds without one.
    std::function<std::shared_ptr<CloudWalletProtocol>()> makeCloudWallet;
};

// A read-only view of the saved sync set-up, as it was when the view was made.
class SyncLinksView {
public:
    virtual ~SyncLinksView() = default;
    // One link for every location the set-up knows, with the wallet's direction to it (3 when it
    // has none), in the set-up's order.
    virtual std::vector<SyncLinkView> linksOfWallet(const QString& walletPath) const = 0;
};
