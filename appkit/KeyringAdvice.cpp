/*
 * Builds the two translated texts of the alert shown when a secret cannot be kept, each with one
 * placeholder filled in.
 */
#include "appkit/KeyringAdvice.h"

#include <QCoreApplication>

namespace KeyringAdvice {

QString cannotKeepMessage(const QString& what)
{
    return QCoreApplication::translate("KeyringAdvice", "Kestrin cannot keep %1.").arg(what);
}

QString cannotKeepAdvice(const ErrorObject& why)
{
    // The reason is put in after translation, so a translated text must keep its %1.
    return QCoreApplication::translate(
               "KeyringAdvice",
               "Kestrin keeps it only sealed with a key in your keyring, and the keyring could not be used (%1). "
               "Install a keyring that offers the Secret Service (for example the gnome-keyring package), make sure "
               "it runs and is unlocked, then set up sync again. Nothing was stored.")
        .arg(why.localizedDescription());
}

} // namespace KeyringAdvice
