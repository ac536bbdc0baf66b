#pragma once
#include "appkit/services/SyncLocationsService.h"
#include "sync/SyncLocationKinds.h"

// The sync locations' part of the start-up: libcurl set up once, the views of "ftp:" folder locations,
// the makers of the windows' cloud-drive caches and the Dropbox client's access to the user's accounts
// (handed to the sync windows with kinds()), every target class known to the set-up's archive (phones and tablets,
// with their sync passwords sealed with the keyring's key of the family's account; OneDrive, Google
// Drive, Dropbox and iCloud Drive), and the finder of phones and tablets, which browses the local
// network through the Avahi daemon. At launch the Dropbox client reads its app key; a redirect URL goes to it.
class SyncLocations : public SyncLocationsService {
public:
    // The windows' cloud-drive caches are made by these makers.
    explicit SyncLocations(Sync::CloudDriveCacheMakers cloudDriveCaches);

    void dropboxApplicationDidFinishLaunching() override;
    void handleOpenUrl(const QUrl& url) override;
    std::shared_ptr<SyncDeviceFinder> createAvailableTargets() override;

    // What the sync windows read the set-up with and hand to every run.
    const SyncLocationKinds& kinds() const { return m_kinds; }

private:
    SyncLocationKinds m_kinds;
};
