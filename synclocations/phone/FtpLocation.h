#pragma once
#include "sync/locations/FtpViews.h"

// The views through which the sync engine's folder locations with an "ftp:" address sync
// (FtpWalletView), with the release of the FTP connections at a run's start and end. An address
// without a password signs in with the one the passwords keep for its folder.
Sync::FtpViews ftpFolderViews(Sync::FtpPasswords passwords = {});
