#pragma once
#include "sync/locations/RunTargets.h"

namespace synctesting {

// What a run hands its locations when it has neither FTP views nor devices: all that folders,
// cloud drives and iCloud Drive need.
const Sync::RunLocations& plainRun();

} // namespace synctesting
