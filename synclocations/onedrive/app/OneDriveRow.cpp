#include "synclocations/onedrive/app/OneDriveRow.h"

#include "rest/SecretText.h"
#include "synclocations/clouddrive/app/CloudCacheWrapperMembers.h"
#include "synclocations/clouddrive/app/CloudDriveRow.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"

template class CloudCacheWrapper<Sync::OneDriveService>;

std::shared_ptr<CloudTarget> OneDriveCacheWrapper::targetOf(const Args& args) const
{
    const auto* login = dynamic_cast<const Cache::LoginResultArgs*>(&args);
    if (!login)
        return nullptr;
    auto target = std::make_shared<OneDriveTarget>(QString::fromStdWString(login->userId),
                                                   QString::fromStdWString(login->refreshToken.text()),
                                                   QString::fromStdWString(login->displayName));
    target->setEmail(QString::fromStdWString(login->userPrincipalName));
    target->setName(QString::fromStdWString(login->displayName));
    return target;
}

bool OneDriveCacheWrapper::wasRefreshTokenUpdated() const
{
    return hasCoreCache() && const_cast<OneDriveCacheWrapper*>(this)->coreCache()->wasRefreshTokenUpdated();
}

QString OneDriveCacheWrapper::getUpdatedRefreshToken()
{
    if (!wasRefreshTokenUpdated())
        return QString();
    std::wstring token;
    coreCache()->getUpdatedRefreshToken(token);
    const cpprestlib::SecretText renewed(std::move(token));
    return QString::fromStdWString(renewed.text());
}

CloudDrive oneDriveRow() { return cloudDriveRow<Sync::OneDriveService, OneDriveCacheWrapper, OneDriveTarget>(); }
