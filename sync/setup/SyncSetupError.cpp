/*
 * Turns the numeric codes of the set-up's refusals into error objects with readable text. The
 * constructor looks the message up by code and hands it to ErrorObject as the localized
 * description. The table holds marked source strings; translation happens at lookup, so the text
 * follows the translators installed then.
 */
#include "sync/setup/SyncSetupError.h"

#include <QCoreApplication>

namespace {

// Indexed by code, so the order must match the Code enum: entry 4 is the text of
// kWalletNameNotSupported. A new code needs its text at the same place here.
const char* const kMessages[] = {
    QT_TRANSLATE_NOOP("SyncSetup", "Successful"),
    QT_TRANSLATE_NOOP("SyncSetup", "A sync location with this name already exists."),
    QT_TRANSLATE_NOOP("SyncSetup", "A sync location with this name and type already exists."),
    QT_TRANSLATE_NOOP("SyncSetup", "A sync location with this name but a different path already exists."),
    QT_TRANSLATE_NOOP("SyncSetup", "The sync location doesn't support a wallet with this name."),
    QT_TRANSLATE_NOOP("SyncSetup", "An unexpected null argument was received."),
    QT_TRANSLATE_NOOP("SyncSetup", "An unexpected response was received from the device."),
    QT_TRANSLATE_NOOP("SyncSetup", "An error was returned from the Curl library."),
    QT_TRANSLATE_NOOP("SyncSetup", "The Access Code was incorrect."),
    QT_TRANSLATE_NOOP("SyncSetup", "The device is running an old version of Kestrin."),
    QT_TRANSLATE_NOOP("SyncSetup", "Unable to connect to the device."),
    QT_TRANSLATE_NOOP("SyncSetup", "An invalid argument was received."),
    QT_TRANSLATE_NOOP("SyncSetup", "The device is not the correct type."),
};

} // namespace

SyncSetupError::SyncSetupError(int code)
    : ErrorObject(errorDomain, code, {{localizedDescriptionKey, messageForCode(code)}})
{}

QString SyncSetupError::messageForCode(int code)
{
    // Negative codes fall through to the generic text as well; the cast keeps the comparison
    // signed.
    if (code >= 0 && code < static_cast<int>(std::size(kMessages)))
        return QCoreApplication::translate("SyncSetup", kMessages[code]);
    return QStringLiteral("Sync Setup Error %1").arg(code);
}
