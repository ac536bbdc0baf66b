#pragma once
#include "sync/locations/CloudDriveCacheMakers.h"
#include "sync/locations/SyncLocation.h"

#include <QString>

#include <memory>

class CloudDriveTarget;
class CloudServiceCache;
class CloudTarget;

// What the windows ask of a cloud drive: its row of the drives' table (synclocations/drivetable/),
// made by the drive's own folder (CloudDriveRow.h).
struct CloudDrive {
    Sync::SyncLocationKind kind;
    // The service's name in the windows, their errors and the log.
    QString (*serviceName)();
    // The windows' asynchronous interface to an account (the target may be null before a sign-in),
    // over a core cache the makers make.
    std::shared_ptr<CloudServiceCache> (*makeCache)(const Sync::CloudDriveCacheMakers& makers,
                                                    std::shared_ptr<CloudTarget> target);
    // Sets the drive's maker to one whose sign-in opens the user's browser.
    void (*signInThroughBrowser)(Sync::CloudDriveCacheMakers& makers);
    // An empty target of the drive's class, as the stored set-up's reading makes it.
    std::shared_ptr<CloudDriveTarget> (*makeTarget)();
};
