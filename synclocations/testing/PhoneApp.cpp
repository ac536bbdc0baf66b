#include "PhoneApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 20000;

} // namespace

PhoneApp::PhoneApp(const QStringList& arguments)
{
    QDir(m_folder.path()).mkdir(QStringLiteral("root"));
    const QStringList all =
        QStringList{QStringLiteral(KESTRIN_PHONE_APP), QStringLiteral("--root"), root(),
                    QStringLiteral("--command-log"), m_folder.filePath(QStringLiteral("commands"))} +
        arguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter, which has Debian's FTP server module.
    m_process.start(QStringLiteral("/usr/bin/python3"), all);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        ADD_FAILURE() << "the phone app stand-in did not start";
        return;
    }
    while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartTimeoutMs)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port == 0)
        ADD_FAILURE() << "the phone app stand-in printed no port";
}

PhoneApp::~PhoneApp()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kStartTimeoutMs))
        m_process.kill();
    m_process.waitForFinished();
}

QString PhoneApp::root() const { return m_folder.filePath(QStringLiteral("root")); }

QString PhoneApp::pathOf(const QString& name) const { return root() + QLatin1Char('/') + name; }

QByteArray PhoneApp::contentOf(const QString& name) const
{
    QFile file(pathOf(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PhoneApp::hasFile(const QString& name) const { return QFile::exists(pathOf(name)); }

QStringList PhoneApp::commands() const
{
    QFile file(m_folder.filePath(QStringLiteral("commands")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList PhoneApp::commands(const QStringList& words) const
{
    QStringList chosen;
    for (const QString& line : commands())
        for (const QString& word : words)
            if (line.startsWith(word + QLatin1Char(' ')) || line == word) {
                chosen.append(line);
                break;
            }
    return chosen;
}

int PhoneApp::closedPort()
{
    // A port just given out and closed again: nothing listens there.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(sock);
    return port;
}
