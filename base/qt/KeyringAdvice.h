#pragma once
#include "base/qt/ErrorObject.h"

#include <QString>

// What the user is told when a password or token cannot be kept: Kestrin keeps them only sealed
// with a key in a Secret Service keyring, never in clear, so without one nothing is stored. The
// set-up says so in an alert; a later sync whose log-in is missing for that reason says so in its
// log.
namespace KeyringAdvice {

// The alert's message; `what` names the secret ("the sync password of the device").
QString cannotKeepMessage(const QString& what);
// The alert's informative text: why (the keyring's own words) and what to install or unlock.
QString cannotKeepAdvice(const ErrorObject& why);

// The sync log's line for a secret the set-up could not keep, so that the log-in lacks it.
QString notKeptForSync(const QString& what);
// The sync log's line for a kept secret the keyring could not give back now.
QString notReadableForSync(const QString& what, const ErrorObject& why);

} // namespace KeyringAdvice
