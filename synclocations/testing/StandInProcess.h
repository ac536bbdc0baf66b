#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// A stand-in server of a test: a Python program on 127.0.0.1 that prints the port it listens on as
// its first line and stops when its standard input closes, that is when this object goes or the
// test process ends, however it ends.
class StandInProcess {
public:
    // `what` names the stand-in in failures.
    StandInProcess(const QString& script, const QStringList& arguments, const QString& what);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    // 0 when it did not start (the test has failed then).
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};
