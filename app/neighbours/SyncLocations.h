#pragma once
#include "app/services/SyncLocationsService.h"

// The sync locations' part of the start-up: libcurl set up once, "ftp:" folder locations synced
// through the FTP location, the phone target classes known to the set-up's archive (their sync
// passwords sealed with the keyring's key of the family's account), and the finder of phones and
// tablets, which browses the local network through the Avahi daemon.
class SyncLocations : public SyncLocationsService {
public:
    SyncLocations();

    // The Dropbox client is not built yet: nothing to set up, no redirect to take.
    void dropboxApplicationDidFinishLaunching() override {}
    void handleOpenUrl(const QUrl&) override {}
    std::shared_ptr<SyncDeviceFinder> createAvailableTargets() override;
};
