#pragma once
#include "sync/locations/FtpPasswords.h"

// The passwords of "ftp:" folders in the Secret Service: one item per folder, its address without
// the password as the account, under the service "com.zoverivir.Kestrin.FTP". A write replaces
// the item in one step, so a refused one leaves the password kept before. A password the keyring
// refused is held in memory alone until the program quits, if the caller asks (keepUntilQuit).
namespace FtpKeychainPasswords {

inline const QString service = QStringLiteral("com.zoverivir.Kestrin.FTP");

Sync::FtpPasswords make();

} // namespace FtpKeychainPasswords
