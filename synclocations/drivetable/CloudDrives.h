#pragma once
#include "sync/locations/SyncLocation.h"
#include "synclocations/clouddrive/app/CloudDrive.h"

#include <span>

namespace Sync {
class TargetClassTable;
}

// The drives' table: one row a cloud drive, each made by the drive's own folder. It stands above
// the drives it lists; a new drive adds its row here (synclocations/DESIGN.md lists the rest it
// takes).
std::span<const CloudDrive> everyCloudDrive();
// Null for a kind that is no cloud drive.
const CloudDrive* cloudDriveOfKind(Sync::SyncLocationKind kind);

// The makers of the windows' cloud-drive caches that sign in through the user's browser: every
// cache made outside the sync run's registry (the wizards', the report's) is given the opener of the
// default browser. The program hands them to the windows with the sync locations.
Sync::CloudDriveCacheMakers cloudDriveCachesSigningInThroughTheBrowser();

// Adds the class of every cloud drive to the table, each with the maker of its cloud wallets (over
// a cache of the drive's row).
void addCloudDriveTargetClasses(Sync::TargetClassTable& table);
