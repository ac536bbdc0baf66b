/*
 * Drives the login keyring through D-Bus command-line tools, each in a process of its own, apart
 * from the code under test. An UnlockRequests object keeps one monitor running from its
 * constructor to its destructor and gathers what it prints in a buffer that only grows. A count
 * first makes a marker call, waits until the monitor has printed it, and then searches the whole
 * buffer.
 */
#include "LockedKeyring.h"

#include "appkit/testing/AppTestKit.h"
#include "syncui/run/SyncRunner.h"

#include <QDialog>

namespace {

// Returns the caller's own process after at most 60 seconds of waiting, so its output can be read
// in the same expression.
QProcess* gdbusCall(QProcess& process, const QStringList& arguments)
{
    process.start(QStringLiteral("gdbus"), QStringList{"call", "--session"} + arguments);
    process.waitForFinished(60000);
    return &process;
}

} // namespace

bool lockTheKeyring()
{
    QProcess lock;
    gdbusCall(lock, {"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                     "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"});
    return lock.exitStatus() == QProcess::NormalExit && lock.exitCode() == 0;
}

QByteArray keyringItems()
{
    QProcess items;
    return gdbusCall(items,
                     {"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets/collection/login",
                      "--method", "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Collection", "Items"})
        ->readAllStandardOutput();
}

UnlockRequests::UnlockRequests()
{
    m_monitor.start(QStringLiteral("dbus-monitor"),
                    {"--session", "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'",
                     "type='method_call',interface='org.freedesktop.DBus',member='GetId'"});
    // A monitor gives up its name once it watches: from then on nothing passes unseen.
    m_ready = waitForOutput("member=NameLost");
}

UnlockRequests::~UnlockRequests()
{
    m_monitor.kill();
    m_monitor.waitForFinished();
}

int UnlockRequests::count()
{
    // A call made after the requests marks where the monitor has read up to.
    QProcess marker;
    gdbusCall(marker, {"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.GetId"});
    // The buffer keeps earlier markers, so the third count waits until it holds three GetId calls.
    ++m_markers;
    if (!waitForOutput("member=GetId", m_markers))
        return -1;
    return int(m_output.count("member=Unlock"));
}

bool UnlockRequests::waitForOutput(const QByteArray& text, int times)
{
    // Text already read is found without waiting, and the 60 seconds apply to each read, not to
    // the whole wait.
    while (m_output.count(text) < times) {
        if (!m_monitor.waitForReadyRead(60000))
            return false;
        m_output += m_monitor.readAllStandardOutput();
    }
    return true;
}

void expectTheQuitRun(apptesting::ScriptedSeams& seams)
{
    seams.modal.expect([](QDialog& window) {
        // A short run can be over before the first look, so a closed window also counts as
        // started.
        ASSERT_TRUE(apptesting::waitUntil([&] { return SyncRunner::isSyncing() || !window.isVisible(); }));
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
}
