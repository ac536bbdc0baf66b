#pragma once
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class Target;

// A wallet linked to a target, in one direction (SyncDirection: 0 two-way, 1 the local wallet
// overwrites the location, 2 the location overwrites the local wallet, 3 none).
struct WalletDirection {
    int32_t direction = 0;
    QString walletPath;
};

// A target the set-up holds and the wallets linked to it.
struct TargetLinks {
    std::shared_ptr<Target> target;
    std::vector<WalletDirection> walletDirectionArray;
};

// One link as callers see it: a target (the held one, or a copy of it), the direction and the
// wallet. Never stored.
struct WalletTargetLink {
    std::shared_ptr<Target> target;
    int32_t direction = 0;
    QString walletPath;
};

// Asked by the set-up when a wallet of the same file name that a target already syncs from another
// folder is linked again from a new path; implemented by the windows that edit links.
class WalletPathChangeDelegate {
public:
    virtual ~WalletPathChangeDelegate() = default;
    // Whether the target may from now on sync that wallet from the new path instead.
    virtual bool changeTargetLinkWalletPath(const std::shared_ptr<Target>& target, const QString& currentWalletPath,
                                            const QString& newWalletPath) = 0;
};
