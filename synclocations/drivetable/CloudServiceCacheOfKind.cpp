/*
 * Makes a cloud service's cache from a number or from a target class name, and gives the service
 * name of a class. A number is first turned into a class name; the class is then found in the
 * drives' table by making a target of each row in turn and comparing class names.
 */
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/drivetable/CloudDrives.h"

#include <algorithm>
#include <array>

namespace {

const CloudDrive* cloudDriveOfClass(const QString& targetClass)
{
    const std::span<const CloudDrive> drives = everyCloudDrive();
    const auto found = std::find_if(drives.begin(), drives.end(), [&targetClass](const CloudDrive& drive) {
        return drive.makeTarget()->className() == targetClass;
    });
    return found != drives.end() ? &*found : nullptr;
}

} // namespace

std::shared_ptr<CloudServiceCache> CloudServiceCache::createCloudServiceCache(const Sync::CloudDriveCacheMakers& makers,
                                                                              uint32_t kind,
                                                                              std::shared_ptr<CloudTarget> target)
{
    // The position is the kind, so the order must not change: 0 is "iCloudTarget", 3 is
    // "OneDriveTarget", and 4 or more gives null. A listed class still gives null when no row of
    // the table makes targets of that class.
    static const std::array classes{QStringLiteral("iCloudTarget"), QStringLiteral("DropboxTarget"),
                                    QStringLiteral("GDriveTarget"), QStringLiteral("OneDriveTarget")};
    if (kind >= classes.size())
        return nullptr;
    return createCloudServiceCacheWithTargetClass(makers, classes[kind], std::move(target));
}

std::shared_ptr<CloudServiceCache> CloudServiceCache::createCloudServiceCacheWithTargetClass(
    const Sync::CloudDriveCacheMakers& makers, const QString& targetClass, std::shared_ptr<CloudTarget> target)
{
    const CloudDrive* drive = cloudDriveOfClass(targetClass);
    return drive ? drive->makeCache(makers, std::move(target)) : nullptr;
}

QString CloudServiceCache::serviceNameForClass(const QString& targetClass)
{
    if (const CloudDrive* drive = cloudDriveOfClass(targetClass))
        return drive->serviceName();
    // A class without a row is named after itself: "DropboxTarget" gives "Dropbox". The copy is
    // there because remove() changes the string it is called on.
    return QString(targetClass).remove(QStringLiteral("Target"));
}
