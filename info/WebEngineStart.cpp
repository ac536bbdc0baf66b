/*
 * Decides, from the state of the process alone, whether Qt WebEngine could start here, and words
 * the reason when it could not. current() reads the user ids, the environment and the arguments;
 * the other two functions judge only what they are given, so a test can try any launch without
 * being root.
 */
#include "info/WebEngineStart.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

const QString kNoSandbox = QStringLiteral("--no-sandbox");

} // namespace

WebEngineLaunch WebEngineLaunch::current()
{
    WebEngineLaunch launch;
    // Real and effective ids both count, so a set-uid start is covered too.
    launch.asRoot = getuid() == 0 || geteuid() == 0;
    // arguments() needs an application object; without one only the environment decides.
    launch.sandboxOff = sandboxTurnedOff(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                         qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"),
                                         QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList());
    return launch;
}

bool WebEngineLaunch::sandboxTurnedOff(bool disableSandboxSet, const QString& chromiumFlags,
                                       const QStringList& arguments)
{
    // Qt WebEngine turns the sandbox off for the variable whatever its value, even empty.
    if (disableSandboxSet)
        return true;
    // Whole words are compared after runs of blanks are folded, so "--no-sandboxes" does not
    // match.
    if (chromiumFlags.simplified().split(QChar(' ')).contains(kNoSandbox))
        return true;
    const qsizetype own = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    return own >= 0 && arguments.mid(own + 1).contains(kNoSandbox);
}

QString whyWebEngineCannotStart(const WebEngineLaunch& launch)
{
    if (launch.asRoot && !launch.sandboxOff)
        return QCoreApplication::translate(
            "WebEngineStart",
            "Web pages cannot be shown here: Kestrin runs as root, and Qt WebEngine, which shows them, does not run as "
            "root with its sandbox on (it would end Kestrin). Run Kestrin as your own user to see the page here.");
    return QString();
}
