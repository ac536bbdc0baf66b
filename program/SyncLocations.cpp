#include "program/SyncLocations.h"

#include "appkit/LocalSecretEncryptor.h"
#include "program/ProgramDropboxAccess.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "synclocations/phone/AvahiServiceBrowser.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/FtpLocation.h"
#include "synclocations/phone/PhonePasswordSealing.h"
#include "synclocations/phone/PhoneTarget.h"

SyncLocations::SyncLocations(Sync::CloudDriveCacheMakers cloudDriveCaches)
    : m_kinds{ftpFolderViews(), std::move(cloudDriveCaches), makeProgramDropboxAccess()}
{
    // Before anything reads the sync set-up, which may hold targets of every kind.
    registerPhoneTargetClasses();
    registerCloudDriveTargetClasses();
    registerDropboxTargetClass(*m_kinds.dropboxAccess);
    iCloudTarget::registerClass();
    setPhonePasswordSealing(
        {&LocalSecretEncryptor::EncryptTandrelSecret, &LocalSecretEncryptor::DecryptEncryptedTandrelSecret});
}

void SyncLocations::dropboxApplicationDidFinishLaunching() { DropboxFileTransfer2::applicationDidFinishLaunching(); }

// A redirect with no sign-in of this process waiting is dropped by the client.
void SyncLocations::handleOpenUrl(const QUrl& url) { DropboxFileTransfer2::handleOpenUrl(url); }

std::shared_ptr<SyncDeviceFinder> SyncLocations::createAvailableTargets()
{
    return std::make_shared<phone::AvailableTargets>(std::make_unique<AvahiBrowser>());
}
