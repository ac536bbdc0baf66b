#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

#include <vector>

// A service of the local network as its resolution gives it.
struct ResolvedService {
    QString name;
    QString hostName;
    int port = 0;
    // Socket addresses (sockaddr bytes), IPv4 first.
    std::vector<QByteArray> addresses;
    QMap<QString, QByteArray> txt;
};

// What a browser tells, always on the thread that started it.
class ServiceBrowserListener {
public:
    virtual ~ServiceBrowserListener() = default;
    virtual void serviceFound(const QString& name) = 0;
    virtual void serviceResolved(const ResolvedService& service) = 0;
    virtual void serviceRemoved(const QString& name) = 0;
};

// Browses the local network for one service type and resolves services by name. Each name is
// found once, however many interfaces announce it, and removed when the last announcement ends.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;
    // Starts browsing for the type ("_kestrinsync._tcp"); the listener outlives the browser's use.
    virtual void browse(const QString& type, ServiceBrowserListener* listener) = 0;
    // Starts resolving a found service; the result comes to the listener.
    virtual void resolve(const QString& name) = 0;
    // Frees the resolver of the name, if any; no result comes after it.
    virtual void stopResolving(const QString& name) = 0;
};
