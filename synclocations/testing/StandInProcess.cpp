#include "StandInProcess.h"

#include <gtest/gtest.h>

namespace {

constexpr int kStartTimeoutMs = 20000;

} // namespace

StandInProcess::StandInProcess(const QString& script, const QStringList& arguments, const QString& what)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, which has Debian's modules (the FTP server's among them).
    m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        ADD_FAILURE() << what.toStdString() << " did not start";
        return;
    }
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartTimeoutMs)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port == 0)
        ADD_FAILURE() << what.toStdString() << " printed no port";
}

StandInProcess::~StandInProcess()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kStartTimeoutMs))
        m_process.kill();
    m_process.waitForFinished();
}
