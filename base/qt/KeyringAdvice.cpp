/*
 * Builds the translated texts for secrets that the keyring could not keep or give back. The longer
 * ones share the hint from whatToInstall, which opens a sentence that each of them finishes with
 * its own next step.
 */
#include "base/qt/KeyringAdvice.h"

#include <QCoreApplication>

namespace KeyringAdvice {

namespace {

// Without the sentence's end: what follows says what to do next.
QString whatToInstall()
{
    return QCoreApplication::translate(
        "KeyringAdvice", "Install a keyring that offers the Secret Service (for example the gnome-keyring package), "
                         "make sure it runs and is unlocked");
}

} // namespace

QString cannotKeepMessage(const QString& what)
{
    return QCoreApplication::translate("KeyringAdvice", "Kestrin cannot keep %1.").arg(what);
}

QString cannotKeepAdvice(const ErrorObject& why)
{
    // The hint fills %2 and the text goes on with ", then", so a translation of either part has to
    // fit the other.
    return QCoreApplication::translate("KeyringAdvice",
                                       "Kestrin keeps it only sealed with a key in your keyring, and "
                                       "the keyring could not be used (%1). %2, then set up sync again. Nothing "
                                       "was stored.")
        .arg(why.localizedDescription(), whatToInstall());
}

QString notKeptForSync(const QString& what)
{
    // Passing both strings to one arg call fills the places in a single pass, so a "%2" inside the
    // inserted name is not itself replaced.
    return QCoreApplication::translate("KeyringAdvice",
                                       "Kestrin did not keep %1 because no keyring was available when it was set "
                                       "up. %2, then set up sync again.")
        .arg(what, whatToInstall());
}

QString notReadableForSync(const QString& what, const ErrorObject& why)
{
    return QCoreApplication::translate("KeyringAdvice",
                                       "Kestrin could not take %1 from the keyring (%2). %3, then sync again.")
        .arg(what, why.localizedDescription(), whatToInstall());
}

} // namespace KeyringAdvice
