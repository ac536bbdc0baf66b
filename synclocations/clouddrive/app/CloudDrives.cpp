#include "synclocations/clouddrive/app/CloudDrives.h"

#include "base/PlatformFactory.h"
#include "base/gui/OpenUrlInBrowser.h"
#include "synclocations/clouddrive/app/CloudCacheWrappers.h"

#include <algorithm>
#include <array>

namespace {

template <class Service>
QString nameOf()
{
    return QString::fromWCharArray(Service::serviceName);
}

template <class Wrapper>
std::shared_ptr<CloudServiceCache> cacheOf(const Sync::CloudDriveCacheMakers& makers,
                                           std::shared_ptr<CloudTarget> target)
{
    return std::make_shared<Wrapper>(makers, std::move(target));
}

template <class Service>
void signInThroughBrowser(Sync::CloudDriveCacheMakers& makers)
{
    using Cache = typename Service::Cache;
    makers.*Service::maker = [](const wchar_t* refreshToken) {
        return cpplib::TCRefPtr<Cache>(new Cache(GetPlatform(), refreshToken, {}, &openUrlInBrowser));
    };
}

const std::array kDrives{
    CloudDrive{Sync::kLocationGoogleDrive, nameOf<Sync::GoogleDriveService>, cacheOf<GDriveCacheWrapper>,
               signInThroughBrowser<Sync::GoogleDriveService>},
    CloudDrive{Sync::kLocationOneDrive, nameOf<Sync::OneDriveService>, cacheOf<OneDriveCacheWrapper>,
               signInThroughBrowser<Sync::OneDriveService>},
};

} // namespace

std::span<const CloudDrive> everyCloudDrive() { return kDrives; }

const CloudDrive* cloudDriveOfKind(Sync::SyncLocationKind kind)
{
    const auto found =
        std::find_if(kDrives.begin(), kDrives.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != kDrives.end() ? &*found : nullptr;
}
