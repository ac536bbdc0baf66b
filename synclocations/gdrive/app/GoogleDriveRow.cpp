/*
 * Turns a Google log-in result into an application target, and ties service, cache wrapper and
 * target type together as one drive row.
 */
#include "synclocations/gdrive/app/GoogleDriveRow.h"

#include "synclocations/clouddrive/app/CloudCacheWrapperMembers.h"
#include "synclocations/clouddrive/app/CloudDriveRow.h"
#include "synclocations/gdrive/app/GDriveTarget.h"

// The explicit instantiation that the header's extern template declaration relies on; without it,
// users of the header would fail to link.
template class CloudCacheWrapper<Sync::GoogleDriveService>;

std::shared_ptr<CloudTarget> GDriveCacheWrapper::targetOf(const Args& args) const
{
    const auto* login = dynamic_cast<const Cache::LoginResultArgs*>(&args);
    // Null for a result of another kind.
    if (!login)
        return nullptr;
    auto target = std::make_shared<GDriveTarget>(QString::fromStdWString(login->permissionId),
                                                 QString::fromStdWString(login->refreshToken.text()),
                                                 QString::fromStdWString(login->displayName));
    target->setEmail(QString::fromStdWString(login->emailAddress));
    target->setName(QString::fromStdWString(login->displayName));
    return target;
}

CloudDrive googleDriveRow() { return cloudDriveRow<Sync::GoogleDriveService, GDriveCacheWrapper, GDriveTarget>(); }
