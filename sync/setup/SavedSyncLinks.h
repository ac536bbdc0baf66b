#pragma once
#include "sync/api/SyncLinksView.h"

#include <functional>
#include <memory>

class SyncSetup;
class Target;

namespace Sync {
class TargetClassTable;
}

// The saved sync set-up, loaded when the object is made (its targets read through the table of
// classes), as the windows outside the set-up read it. The engine does not know every kind's cloud wallet: the maker, given by the program, makes
// the cloud wallet of a wallet at a cloud target (null for kinds without one).
class SavedSyncLinks : public SyncLinksView {
public:
    using CloudWalletMaker =
        std::function<std::shared_ptr<CloudWalletProtocol>(const Target& target, const QString& walletPath)>;

    SavedSyncLinks(const Sync::TargetClassTable& classes, CloudWalletMaker makeCloudWallet);
    ~SavedSyncLinks() override;

    std::vector<SyncLinkView> linksOfWallet(const QString& walletPath) const override;

private:
    std::unique_ptr<SyncSetup> m_setup;
    CloudWalletMaker m_makeCloudWallet;
};
