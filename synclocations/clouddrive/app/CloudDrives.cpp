/*
 * Keeps the table of drives and looks rows up by kind. The table is built on first use and lasts
 * until the program exits, so the spans and row pointers handed out stay valid.
 */
#include "synclocations/clouddrive/app/CloudDrives.h"

#include "synclocations/gdrive/app/GoogleDriveRow.h"
#include "synclocations/onedrive/app/OneDriveRow.h"

#include <algorithm>
#include <array>

std::span<const CloudDrive> everyCloudDrive()
{
    static const std::array drives{googleDriveRow(), oneDriveRow()};
    return drives;
}

const CloudDrive* cloudDriveOfKind(Sync::SyncLocationKind kind)
{
    const std::span<const CloudDrive> drives = everyCloudDrive();
    const auto found = std::find_if(drives.begin(), drives.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != drives.end() ? &*found : nullptr;
}
