#pragma once

// The set-up windows' cloud-drive caches sign in through the user's browser: every cache made
// outside the sync run's registry (the wizards', the report's) is given the opener of the default
// browser. The program calls this once at start; tests install caches of their own afterwards.
void signInToCloudDrivesThroughTheBrowser();
