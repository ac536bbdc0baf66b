/*
 * Does the process-wide set-up for syncing in its constructor, and builds phone finders on
 * request.
 */
#include "app/neighbours/SyncLocations.h"

#include "app/LocalSecretEncryptor.h"
#include "synclocations/phone/AvahiServiceBrowser.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/CurlGlobal.h"
#include "synclocations/phone/FtpLocation.h"
#include "synclocations/phone/PhonePasswordSealing.h"
#include "synclocations/phone/VAZSyncTarget.h"

SyncLocations::SyncLocations()
{
    initCurlOnce();
    installFtpLocation();
    registerPhoneTargetClasses();
    // The sealing function goes first, the opening one second.
    setPhonePasswordSealing(
        {&LocalSecretEncryptor::EncryptTandrelSecret, &LocalSecretEncryptor::DecryptEncryptedTandrelSecret});
}

std::shared_ptr<SyncDeviceFinder> SyncLocations::createAvailableTargets()
{
    // Each call makes a new finder, which takes ownership of its own browser.
    return std::make_shared<phone::AvailableTargets>(std::make_unique<AvahiBrowser>());
}
