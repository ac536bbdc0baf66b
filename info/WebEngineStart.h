#pragma once
#include <QString>
#include <QStringList>

// Chromium, inside Qt WebEngine, ends the whole process when it cannot start: as root with its
// sandbox on it leaves with "Running as root without --no-sandbox is not supported". A window with
// a web view asks here first and, when the answer is a reason, shows it in the view's place.
struct WebEngineLaunch {
    bool asRoot = false;
    // QTWEBENGINE_DISABLE_SANDBOX is set, or "--no-sandbox" is among QTWEBENGINE_CHROMIUM_FLAGS or
    // the program's arguments after "--webEngineArgs" (where Qt WebEngine reads its own).
    bool sandboxOff = false;

    // This process as it is.
    static WebEngineLaunch current();
    // What of the given environment and arguments Qt WebEngine would start with.
    static bool sandboxTurnedOff(bool disableSandboxSet, const QString& chromiumFlags, const QStringList& arguments);
};

// Why a web view cannot start in such a launch; empty when it can.
QString whyWebEngineCannotStart(const WebEngineLaunch& launch);
