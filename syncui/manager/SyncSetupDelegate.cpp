/*
 * Words the question about pointing a location at another wallet path and puts it to the user as a
 * yes/no alert, whose answer is returned to the caller.
 */
#include "syncui/manager/SyncSetupDelegate.h"

#include "appkit/Alert.h"
#include "sync/locations/Target.h"

#include <QCoreApplication>

namespace syncui {

QString pathChangeQuestion(const Target* target, const QString& currentWalletPath, const QString& newWalletPath)
{
    // All three values are filled in by one arg call, so a "%1" inside a name or path is not
    // replaced in turn. A null target gives an empty name.
    return QCoreApplication::translate("SyncManager", "The device %1 is already setup to synchronize with %2. Are you "
                                                      "sure you want to change it to synchronize with %3?")
        .arg(target ? target->userFriendlyName() : QString(), currentWalletPath, newWalletPath);
}

SyncSetupDelegate& SyncSetupDelegate::sharedDelegate()
{
    // Built at the first call and shared by later callers.
    static SyncSetupDelegate shared;
    return shared;
}

bool SyncSetupDelegate::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                   const QString& currentWalletPath, const QString& newWalletPath)
{
    return Alert::showYesNoAlertWithTitle(QCoreApplication::translate("SyncManager", "Confirm Path Change"),
                                          pathChangeQuestion(target.get(), currentWalletPath, newWalletPath));
}

} // namespace syncui
