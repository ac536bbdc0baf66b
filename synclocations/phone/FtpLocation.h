#pragma once
#include "sync/FtpViews.h"

// The views through which the sync engine's folder locations with an "ftp:" address sync
// (FtpWalletView), with the release of the FTP connections at a run's start and end.
Sync::FtpViews ftpFolderViews();
