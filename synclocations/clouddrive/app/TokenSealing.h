#pragma once
#include "base/qt/SecretSealing.h"

// How the cloud-drive targets seal their refresh tokens before the set-up stores them: with the
// account's key in the keychain (LocalSecretEncryptor).
using TokenSealing = SecretSealing;

// The keychain's sealing unless a test put its own (a key store that refuses).
const TokenSealing& tokenSealing();
void setTokenSealingForTesting(TokenSealing sealing);
