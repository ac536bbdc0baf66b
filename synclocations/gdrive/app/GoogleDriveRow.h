#pragma once
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/gdrive/GoogleDriveService.h"

// Google Drive in the windows: an account over a core cache of its own.
class GDriveCacheWrapper : public CloudCacheWrapper<Sync::GoogleDriveService> {
public:
    using CloudCacheWrapper::CloudCacheWrapper;

protected:
    std::shared_ptr<CloudTarget> targetOf(const Args& login) const override;
};

extern template class CloudCacheWrapper<Sync::GoogleDriveService>;

// Google Drive's row of the drives.
CloudDrive googleDriveRow();
