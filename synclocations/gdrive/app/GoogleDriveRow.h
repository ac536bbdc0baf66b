#pragma once
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/gdrive/GoogleDriveService.h"

// Google Drive in the windows: an account over a core cache of its own.
class GDriveCacheWrapper : public CloudCacheWrapper<Sync::GoogleDriveService> {
public:
    using CloudCacheWrapper::CloudCacheWrapper;
    // Takes the core cache in place of the one it has or would make.
    void setGdriveCache(cpplib::TCRefPtr<Sync::GDriveCache> cache) { setCoreCache(std::move(cache)); }

protected:
    std::shared_ptr<CloudTarget> targetOf(const Args& login) const override;
};

extern template class CloudCacheWrapper<Sync::GoogleDriveService>;

// Google Drive's row of the drives.
CloudDrive googleDriveRow();
