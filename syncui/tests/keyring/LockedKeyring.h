#pragma once
#include <QByteArray>
#include <QProcess>

namespace apptesting {
class ScriptedSeams;
}

// The private Secret Service's login keyring, locked and watched from outside on the session bus.

// Locks the login keyring; whether the service did.
bool lockTheKeyring();

// The items of the login keyring, locked or not.
QByteArray keyringItems();

// The keyring's requests to unlock, from the object's making on.
class UnlockRequests {
public:
    UnlockRequests();
    ~UnlockRequests();
    UnlockRequests(const UnlockRequests&) = delete;
    UnlockRequests& operator=(const UnlockRequests&) = delete;
    bool ready() const { return m_ready; }

    // The requests so far (-1 when the monitor stopped answering).
    int count();

private:
    bool waitForOutput(const QByteArray& text, int times = 1);

    QProcess m_monitor;
    QByteArray m_output;
    bool m_ready = false;
    int m_markers = 0;
};

// The synchronization window of a run at Quit: it starts the run and closes once the run ends.
void expectTheQuitRun(apptesting::ScriptedSeams& seams);
