#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QString>

#include <vector>

class ErrorObject;
class SyncSetup;

// Questions about and edits of the links between wallets and the set-up's targets.
class WalletTargetLinks {
public:
    explicit WalletTargetLinks(SyncSetup& parent) : m_parent(parent) {}

    // Every stored link (the held target, its direction, the wallet), sorted by target class name
    // descending, then user-friendly name, then wallet path.
    std::vector<WalletTargetLink> getAll() const;
    // Whether any stored link, whatever its direction, is of the wallet at the path.
    bool isWalletSyncingWithAnyTargets(const QString& walletPath) const;
    // Whether t's held target has a wallet other than the one to skip (any, when it is empty).
    bool doAnyWalletsSyncWithTarget(const Target& t, const QString& walletPathToSkip) const;
    bool isWalletPathValidForTarget(const Target& t, const QString& walletPath) const;
    // Adds t (or joins its existing equivalent) and links the wallet two-way. Null target on
    // failure, with an error of the domain "SyncSetup" and its code.
    WalletTargetLink createTargetLinkFromTarget(const std::shared_ptr<Target>& t, const QString& walletPath,
                                                WalletPathChangeDelegate* delegate, ErrorObject* error);
    // Stores the link's direction (3 removes the link): 0, or 4 (path not valid), 5 (no link), 11
    // (the target is not held), 3 (a wallet of that file name is linked from elsewhere and the
    // delegate did not agree to re-point it). A removed link's sync data goes with it
    // (removeLinkSyncData) unless keepSyncData: a link a run switched off is not the user's removal,
    // and set up again it goes on from its last sync.
    int setDirection(int32_t direction, WalletTargetLink* link, WalletPathChangeDelegate* delegate,
                     bool keepSyncData = false);

private:
    SyncSetup& m_parent;
};
