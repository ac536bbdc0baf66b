#include "synclocations/onedrive/app/OneDriveTarget.h"

#include "rest/SecretText.h"
#include "synclocations/onedrive/OneDriveService.h"

OneDriveTarget::OneDriveTarget(const QString& userId, const QString& refreshToken,
                               const QString& userFriendlyLocationName)
    : CloudDriveTarget(std::make_unique<Sync::OneDriveSyncLocation>(
          userFriendlyLocationName.toStdWString().c_str(), userId.toStdWString().c_str(), userId.toStdWString().c_str(),
          cpprestlib::SecretText(refreshToken.toStdWString()).c_str()))
{}

void OneDriveTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::OneDriveSyncLocation>(nullptr, nullptr, nullptr, nullptr);
}
