#pragma once
#include "StandInProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The phone app stand-in (phone_app.py, a real FTP server on 127.0.0.1) for one test: it serves a
// fresh folder, logs the commands it receives, and stops when the object goes (its standard input
// closes).
class PhoneApp {
public:
    // The stand-in's own switches ("--family", "android", "--old-app", ...).
    explicit PhoneApp(const QStringList& arguments = {});
    PhoneApp(const PhoneApp&) = delete;
    PhoneApp& operator=(const PhoneApp&) = delete;

    // 0 when it did not start (the test has failed then).
    int port() const { return m_process->port(); }
    // The folder it serves, and a file there.
    QString root() const;
    QString pathOf(const QString& name) const;
    QByteArray contentOf(const QString& name) const;
    bool hasFile(const QString& name) const;
    // The commands received so far, one per line ("PASS ****" for passwords).
    QStringList commands() const;
    // Those of the commands that begin with one of the words, in order.
    QStringList commands(const QStringList& words) const;

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<StandInProcess> m_process;
};
