#pragma once
#include "synclocations/phone/ServiceBrowser.h"

#include <QObject>

#include <map>

struct AvahiClient;
struct AvahiThreadedPoll;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;

// Browsing and resolving through the Avahi daemon (libavahi-client) on a thread of Avahi's own;
// every event is handed to the thread that made the browser. Without a reachable daemon, or once it
// goes away, nothing is found (what was found is removed).
class AvahiBrowser : public QObject, public ServiceBrowser {
public:
    AvahiBrowser();
    ~AvahiBrowser() override;

    void browse(const QString& type, ServiceBrowserListener* listener) override;
    void resolve(const QString& name) override;
    void stopResolving(const QString& name) override;

    // Whether the daemon could be reached.
    bool isConnected() const { return m_client != nullptr; }

    // What one announcement of a service (per interface and protocol) is, as Avahi names it.
    struct Instance {
        int interface;
        int protocol;
        QByteArray type;
        QByteArray domain;
    };
    // Handed to this object's thread by Avahi's thread.
    void instanceAdded(const QString& name, const Instance& instance);
    void instanceRemoved(const QString& name, const Instance& instance);
    void resolved(const QString& name, AvahiServiceResolver* resolver, const ResolvedService& service);
    void daemonLost();

private:
    void freeResolver(const QString& name);

    AvahiThreadedPoll* m_poll = nullptr;
    AvahiClient* m_client = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    ServiceBrowserListener* m_listener = nullptr;
    std::map<QString, std::vector<Instance>> m_instances;
    std::map<QString, AvahiServiceResolver*> m_resolvers;
};
