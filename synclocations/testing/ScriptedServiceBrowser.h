#pragma once
#include "synclocations/phone/ServiceBrowser.h"

#include <QStringList>

#include <cstdint>

// A service browser whose network a test plays: it reports what the test says was found, resolved
// or removed, and records what it was asked to resolve or stop resolving.
class ScriptedServiceBrowser : public ServiceBrowser {
public:
    void browse(const QString& type, ServiceBrowserListener* listener) override;
    void resolve(const QString& name) override { resolved.append(name); }
    void stopResolving(const QString& name) override { stopped.append(name); }

    void find(const QString& name);
    // The service at 127.0.0.1 (or the given IPv4 address) and port with its TXT pairs.
    void announce(const QString& name, int port, const QMap<QString, QByteArray>& txt,
                  const char* address = "127.0.0.1");
    // Only the resolution, as when one name is resolved twice.
    void resolveFound(const QString& name, int port, const QMap<QString, QByteArray>& txt,
                      const char* address = "127.0.0.1");
    void remove(const QString& name);

    QString browsedType;
    QStringList resolved;
    QStringList stopped;

private:
    ServiceBrowserListener* m_listener = nullptr;
};

// A sockaddr_in of the IPv4 address and port, as bytes.
QByteArray ipv4SocketAddress(const char* address, int port);
