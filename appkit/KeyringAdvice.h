#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// What the user is told when a set-up cannot keep a password or token: Kestrin keeps them only
// sealed with a key in a Secret Service keyring, never in clear, so without one nothing is stored.
namespace KeyringAdvice {

// The alert's message; `what` names the secret ("the sync password of the device").
QString cannotKeepMessage(const QString& what);
// The alert's informative text: why (the keyring's own words) and what to install or unlock.
QString cannotKeepAdvice(const ErrorObject& why);

} // namespace KeyringAdvice
