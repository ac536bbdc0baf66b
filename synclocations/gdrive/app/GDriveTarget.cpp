/*
 * Connects the application's target object to a Google Drive sync location.
 */
#include "synclocations/gdrive/app/GDriveTarget.h"

#include "rest/SecretText.h"
#include "synclocations/gdrive/GoogleDriveService.h"

// The permission id is passed twice, as both middle arguments. The converted strings are
// temporaries that last only until the location has been constructed.
GDriveTarget::GDriveTarget(const QString& permissionId, const QString& refreshToken,
                           const QString& userFriendlyLocationName)
    : CloudDriveTarget(std::make_unique<Sync::GoogleDriveSyncLocation>(
          userFriendlyLocationName.toStdWString().c_str(), permissionId.toStdWString().c_str(),
          permissionId.toStdWString().c_str(), cpprestlib::SecretText(refreshToken.toStdWString()).c_str()))
{}

void GDriveTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::GoogleDriveSyncLocation>(nullptr, nullptr, nullptr, nullptr);
}
