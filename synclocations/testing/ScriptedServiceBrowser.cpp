#include "ScriptedServiceBrowser.h"

#include <arpa/inet.h>
#include <netinet/in.h>

QByteArray ipv4SocketAddress(const char* address, int port)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &v4.sin_addr);
    return QByteArray(reinterpret_cast<const char*>(&v4), sizeof v4);
}

void ScriptedServiceBrowser::browse(const QString& type, ServiceBrowserListener* listener)
{
    browsedType = type;
    m_listener = listener;
}

void ScriptedServiceBrowser::find(const QString& name) { m_listener->serviceFound(name); }

void ScriptedServiceBrowser::announce(const QString& name, int port, const QMap<QString, QByteArray>& txt,
                                      const char* address)
{
    find(name);
    resolveFound(name, port, txt, address);
}

void ScriptedServiceBrowser::resolveFound(const QString& name, int port, const QMap<QString, QByteArray>& txt,
                                          const char* address)
{
    ResolvedService service;
    service.name = name;
    service.hostName = name + QStringLiteral(".local");
    service.port = port;
    service.addresses = {ipv4SocketAddress(address, port)};
    service.txt = txt;
    m_listener->serviceResolved(service);
}

void ScriptedServiceBrowser::remove(const QString& name) { m_listener->serviceRemoved(name); }
