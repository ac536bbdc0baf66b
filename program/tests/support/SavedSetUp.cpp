/*
 * Builds a set-up, loads what is already saved, links the target to the wallet and sets the link's
 * direction; a refusal at either step returns before anything is saved.
 */
#include "SavedSetUp.h"

#include "base/qt/ErrorObject.h"
#include "program/SyncLocations.h"
#include "sync/setup/SyncSetup.h"

bool saveTwoWayLink(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    SyncSetup setup{everyTargetClass({}, nullptr)};
    setup.load();
    ErrorObject error;
    WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(target, walletPath, nullptr, &error);
    if (!made.target || setup.walletTargetLinks().setDirection(0, &made, nullptr) != 0)
        return false;
    setup.save();
    return true;
}
