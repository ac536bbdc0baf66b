#include "PhoneApp.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

PhoneApp::PhoneApp(const QStringList& arguments)
{
    QDir(m_folder.path()).mkdir(QStringLiteral("root"));
    m_process =
        std::make_unique<StandInProcess>(QStringLiteral(KESTRIN_PHONE_APP),
                                         QStringList{QStringLiteral("--root"), root(), QStringLiteral("--command-log"),
                                                     m_folder.filePath(QStringLiteral("commands"))} +
                                             arguments,
                                         QStringLiteral("the phone app stand-in"));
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
