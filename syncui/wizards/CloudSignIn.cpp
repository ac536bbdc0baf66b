/*
 * Lets each known cloud drive add its browser sign-in to one shared set of makers.
 */
#include "syncui/wizards/CloudSignIn.h"

#include "synclocations/drivetable/CloudDrives.h"

Sync::CloudDriveCacheMakers cloudDriveCachesSigningInThroughTheBrowser()
{
    Sync::CloudDriveCacheMakers makers;
    for (const CloudDrive& drive : everyCloudDrive())
        drive.signInThroughBrowser(makers);
    return makers;
}
