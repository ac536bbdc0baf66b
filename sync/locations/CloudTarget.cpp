/*
 * Names a cloud account's sync data folder and hands its location the reason for an unreadable
 * sign-in, which the sync driver logs beside a failure.
 */
#include "sync/locations/CloudTarget.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/locations/SyncLocation.h"

#include <QCoreApplication>

void CloudTarget::generateSyncDataFolderName()
{
    setSyncDataFolderName(serviceName() + QLatin1Char('-') + location().replace(QLatin1Char(':'), QLatin1Char('-')));
}

void CloudTarget::setUnreadableSignIn(const std::optional<ErrorObject>& why)
{
    // Stays empty without an error, which syncLink takes as nothing missing.
    std::wstring reason;
    if (why)
        reason = KeyringAdvice::notReadableForSync(QCoreApplication::translate("CloudTarget", "the sign-in of %1")
                                                       .arg(QString::fromStdWString(syncLocation()->getName())),
                                                   *why)
                     .toStdWString();
    syncLocation()->setMissingLoginReason(std::move(reason));
}
