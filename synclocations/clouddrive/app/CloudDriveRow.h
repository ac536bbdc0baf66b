/*
 * Builds a CloudDrive row out of captureless lambdas, since only those convert to the plain
 * function pointers the struct holds. What differs between drives comes in through the three
 * template arguments, so the lambdas need no state.
 */
#pragma once
#include "base/PlatformFactory.h"
#include "base/gui/OpenUrlInBrowser.h"
#include "synclocations/clouddrive/app/CloudDrive.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

// A drive's row of the drives, from its service (CloudDriveServices.h), its windows' cache wrapper
// and its target class.
template <class Service, class Wrapper, class DriveTarget>
CloudDrive cloudDriveRow()
{
    return CloudDrive{
        Service::kind,
        [] { return QString::fromWCharArray(Service::serviceName); },
        [](const Sync::CloudDriveCacheMakers& makers, std::shared_ptr<CloudTarget> target) {
            return std::shared_ptr<CloudServiceCache>(std::make_shared<Wrapper>(makers, std::move(target)));
        },
        [](Sync::CloudDriveCacheMakers& makers) {
            // Only the entry of this service's kind is assigned; the makers of the other drives
            // stay as they were.
            makers[Service::kind] = [](const wchar_t* refreshToken) {
                using Cache = typename Service::Cache;
                return cpplib::TCRefPtr<Sync::CloudCache>(
                    new Cache(GetPlatform(), refreshToken, {}, &openUrlInBrowser));
            };
        },
        [] { return std::shared_ptr<CloudDriveTarget>(std::make_shared<DriveTarget>()); },
    };
}
