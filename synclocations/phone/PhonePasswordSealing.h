#pragma once
#include "base/qt/SecretSealing.h"

// How the phone targets seal the sync password before the set-up stores it, as the cloud accounts'
// tokens are sealed: the program installs the keyring's sealing at start. Without one a password is
// never stored.
const SecretSealing& phonePasswordSealing();
void setPhonePasswordSealing(SecretSealing sealing);
