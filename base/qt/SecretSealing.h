#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

#include <functional>
#include <optional>

// How a secret is sealed before a settings store keeps it, and opened again: the application's
// sealing uses the account's key in the keyring. Each answers a null text when it fails.
struct SecretSealing {
    std::function<QString(const QString& secret, const QString& account, ErrorObject* error)> encrypt;
    std::function<QString(const QString& encrypted, const QString& account, ErrorObject* error)> decrypt;
};

// Why the secret cannot be sealed now (no sealing, or the keyring refused it); none when it can.
// The sealed text is dropped: this only asks whether a set-up could keep the secret.
std::optional<ErrorObject> sealingRefusal(const SecretSealing& sealing, const QString& secret, const QString& account);
