#pragma once
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/onedrive/OneDriveService.h"

// OneDrive in the windows: an account over a core cache of its own.
class OneDriveCacheWrapper : public CloudCacheWrapper<Sync::OneDriveService> {
public:
    using CloudCacheWrapper::CloudCacheWrapper;

protected:
    std::shared_ptr<CloudTarget> targetOf(const Args& login) const override;
};

extern template class CloudCacheWrapper<Sync::OneDriveService>;

// OneDrive's row of the drives.
CloudDrive oneDriveRow();
