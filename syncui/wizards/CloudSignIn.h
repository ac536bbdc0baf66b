#pragma once
#include "sync/CloudDriveCacheMakers.h"

// The makers of the set-up windows' cloud-drive caches that sign in through the user's browser:
// every cache made outside the sync run's registry (the wizards', the report's) is given the opener
// of the default browser. The program hands them to the windows with the sync locations.
Sync::CloudDriveCacheMakers cloudDriveCachesSigningInThroughTheBrowser();
