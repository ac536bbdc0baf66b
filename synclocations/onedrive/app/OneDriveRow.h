#pragma once
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/onedrive/OneDriveService.h"

// OneDrive in the windows: an account over a core cache of its own, whose client may have been
// handed a new refresh token.
class OneDriveCacheWrapper : public CloudCacheWrapper<Sync::OneDriveService> {
public:
    using CloudCacheWrapper::CloudCacheWrapper;
    // Takes the core cache in place of the one it has or would make.
    void setOneDriveCache(cpplib::TCRefPtr<Sync::OneDriveCache> cache) { setCoreCache(std::move(cache)); }
    // Whether the core cache's client was handed a new refresh token; false without a core cache.
    bool wasRefreshTokenUpdated() const;
    // The renewed token; null without a core cache or a renewal.
    QString getUpdatedRefreshToken();

protected:
    std::shared_ptr<CloudTarget> targetOf(const Args& login) const override;
};

extern template class CloudCacheWrapper<Sync::OneDriveService>;

// OneDrive's row of the drives.
CloudDrive oneDriveRow();
