#pragma once
// What the memory checks of a wallet share, in their test program and in the program of their own
// that checks a fresh process.
#include "base/testing/SecretInMemory.h"

#include <QString>

class WalletDatabaseFile;

// Overwrites the characters of a copy only the test holds.
void wipeTestCopy(QString& text);

// Writes, in another process (so that writing leaves nothing here), a wallet with one card whose
// first field and notes hold the secrets; the notes go on with the given lines.
bool writeSecretWalletInChild(const QString& path, const ScrambledSecret& password, const ScrambledSecret& field,
                              const ScrambledSecret& notes, const char* furtherNotes = "");

// Opens the wallet and unlocks it with a copy of the password, wiped at once whatever the outcome.
bool openAndUnlockSecretWallet(WalletDatabaseFile& wallet, const QString& path, const ScrambledSecret& password);
