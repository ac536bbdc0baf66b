/*
 * Assembles what sync runs and windows need to reach each kind of location. The constructor first
 * makes the phone sealing, the "ftp:" folder views and the Dropbox access, then builds the table
 * of target classes from them. The phone finder later uses the same sealing. Launch and redirect
 * events go straight to the Dropbox client's static functions and touch no member.
 */
#include "program/SyncLocations.h"

#include "appkit/LocalSecretEncryptor.h"
#include "program/FtpKeychainPasswords.h"
#include "program/ProgramDropboxAccess.h"
#include "sync/locations/FolderTarget.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "synclocations/phone/AvahiServiceBrowser.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/FtpLocation.h"
#include "synclocations/phone/PhoneTarget.h"

Sync::TargetClassTable everyTargetClass(const SecretSealing& phoneSealing,
                                        const std::shared_ptr<const DropboxAccountAccess>& dropboxAccess,
                                        const Sync::FtpPasswords& ftpPasswords)
{
    Sync::TargetClassTable classes;
    // The maker holds its own copy of the passwords, because it runs long after this function's
    // arguments are gone.
    classes.add(QStringLiteral("FolderTarget"),
                [ftpPasswords] { return std::make_shared<FolderTarget>(ftpPasswords); });
    addPhoneTargetClasses(classes, phoneSealing);
    addCloudDriveTargetClasses(classes);
    addDropboxTargetClass(classes, dropboxAccessOrNone(dropboxAccess));
    iCloudTarget::addClassTo(classes);
    return classes;
}

// The table of target classes starts as {} and is filled in the body, since it needs the
// dropboxAccess and ftpViews already stored in m_kinds.
SyncLocations::SyncLocations(Sync::CloudDriveCacheMakers cloudDriveCaches)
    : m_phoneSealing{&LocalSecretEncryptor::EncryptTandrelSecret, &LocalSecretEncryptor::DecryptEncryptedTandrelSecret},
      m_kinds{ftpFolderViews(FtpKeychainPasswords::make()), std::move(cloudDriveCaches), {}, makeProgramDropboxAccess()}
{
    // The stored Dropbox targets reach the accounts through the same access as the windows do, and
    // the stored folders keep their passwords where the runs' views find them.
    m_kinds.targetClasses = everyTargetClass(m_phoneSealing, m_kinds.dropboxAccess, m_kinds.ftpViews.passwords);
}

void SyncLocations::dropboxApplicationDidFinishLaunching() { DropboxFileTransfer2::applicationDidFinishLaunching(); }

// A redirect with no sign-in of this process waiting is dropped by the client.
void SyncLocations::handleOpenUrl(const QUrl& url) { DropboxFileTransfer2::handleOpenUrl(url); }

std::shared_ptr<SyncDeviceFinder> SyncLocations::createAvailableTargets()
{
    // Each call gives a new finder with its own browser. It must seal with m_phoneSealing, as the
    // stored phone classes do, or passwords sealed on one side could not be opened on the other.
    return std::make_shared<phone::AvailableTargets>(std::make_unique<AvahiBrowser>(), m_phoneSealing);
}
