#pragma once
#include "appkit/services/SyncLocationsService.h"
#include "base/qt/SecretSealing.h"
#include "sync/locations/SyncLocationKinds.h"

// Every target class a stored set-up of this program may name: folders (the passwords of "ftp:"
// addresses kept by the FTP passwords), phones and tablets (their sync passwords sealed with the
// sealing), OneDrive, Google Drive, Dropbox (reaching the user's accounts through the access) and
// iCloud Drive.
Sync::TargetClassTable everyTargetClass(const SecretSealing& phoneSealing,
                                        const std::shared_ptr<const DropboxAccountAccess>& dropboxAccess,
                                        const Sync::FtpPasswords& ftpPasswords = {});

// The sync locations' part of the start-up: what the sync windows read the set-up with and hand
// to every run (kinds(): the views of "ftp:" folder locations and their passwords in the keyring,
// the makers of the windows' cloud-drive caches, every target class, the phones' sync passwords
// sealed with the keyring's key of the family's account, and the Dropbox client's access to the
// user's accounts), and the finder
// of phones and tablets, which browses the local network through the Avahi daemon and seals their
// passwords the same way. At launch the Dropbox client reads its app key; a redirect URL goes to it.
class SyncLocations : public SyncLocationsService {
public:
    // The windows' cloud-drive caches are made by these makers.
    explicit SyncLocations(Sync::CloudDriveCacheMakers cloudDriveCaches);

    void dropboxApplicationDidFinishLaunching() override;
    void handleOpenUrl(const QUrl& url) override;
    std::shared_ptr<SyncDeviceFinder> createAvailableTargets() override;

    // What the sync windows read the set-up with and hand to every run.
    const SyncLocationKinds& kinds() const { return m_kinds; }
    // How the phones' sync passwords are sealed before the set-up stores them.
    const SecretSealing& phoneSealing() const { return m_phoneSealing; }

private:
    SecretSealing m_phoneSealing;
    SyncLocationKinds m_kinds;
};
