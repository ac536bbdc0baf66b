#pragma once
// An X server of a benchmark's own (Xvfb), so that windows are real windows on a display server
// even where the machine has no desktop.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <poll.h>
#include <unistd.h>

namespace xsession {

// An Xvfb on a display it chooses, for as long as the object lives; none where Xvfb is missing.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        int ready[2];
        if (xvfb.isEmpty() || ::pipe(ready) != 0)
            return;
        m_server.setProgram(xvfb);
        m_server.setArguments(
            {"-displayfd", QString::number(ready[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start();
        ::close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        QByteArray number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 60000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (!number.isEmpty())
            m_display = ":" + QString::fromLatin1(number);
    }
    ~PrivateXServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when no server runs.
    const QString& display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace xsession
