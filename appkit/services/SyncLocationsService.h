#pragma once
#include "sync/api/SyncDeviceFinder.h"

#include <QUrl>

#include <memory>

// The Dropbox start-up and redirect hooks and the partner finder.
class SyncLocationsService {
public:
    virtual ~SyncLocationsService() = default;
    // Sets up the Dropbox client with the application's key; once at launch.
    virtual void dropboxApplicationDidFinishLaunching() = 0;
    // Hands a redirect URL to the Dropbox client.
    virtual void handleOpenUrl(const QUrl& url) = 0;
    // Makes the finder, which starts searching the local network.
    virtual std::shared_ptr<SyncDeviceFinder> createAvailableTargets() = 0;
};
