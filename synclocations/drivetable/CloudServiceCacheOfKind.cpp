#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/drivetable/CloudDrives.h"

#include <array>

std::shared_ptr<CloudServiceCache> CloudServiceCache::createCloudServiceCache(const Sync::CloudDriveCacheMakers& makers,
                                                                              uint32_t kind,
                                                                              std::shared_ptr<CloudTarget> target)
{
    static constexpr std::array kinds{Sync::kLocationICloud, Sync::kLocationDropbox, Sync::kLocationGoogleDrive,
                                      Sync::kLocationOneDrive};
    if (kind >= kinds.size())
        return nullptr;
    const CloudDrive* drive = cloudDriveOfKind(kinds[kind]);
    return drive ? drive->makeCache(makers, std::move(target)) : nullptr;
}
