/*
 * Finds services through Avahi and reports them by name to one listener. Avahi's thread runs the
 * callback functions, which copy what they are given and queue a call onto the browser object's
 * thread; the maps of instances and resolvers are used only there. Calls into the running client
 * go the other way and take Avahi's lock. A name passes from instanceAdded to the listener, then
 * through resolve and resolved, and its resolver is freed after the first accepted result.
 */
#include "synclocations/phone/AvahiServiceBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace {

// Avahi's lock, held while this thread calls into the client.
class PollLock {
public:
    explicit PollLock(AvahiThreadedPoll* poll) : m_poll(poll) { avahi_threaded_poll_lock(m_poll); }
    ~PollLock() { avahi_threaded_poll_unlock(m_poll); }
    PollLock(const PollLock&) = delete;
    PollLock& operator=(const PollLock&) = delete;

private:
    AvahiThreadedPoll* m_poll;
};

// Packs an address into the raw bytes of a sockaddr_in or sockaddr_in6, whose family field tells a
// reader which one it holds. Anything that isn't IPv4 is taken as IPv6.
QByteArray socketAddress(const AvahiAddress& address, uint16_t port, AvahiIfIndex interface)
{
    if (address.proto == AVAHI_PROTO_INET) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        // Avahi gives the port in host order and the structure wants network order: 8080 is 0x1F90
        // and must be stored as the bytes 1F 90. The address is already in network order and is
        // copied unchanged.
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = address.data.ipv4.address;
        return QByteArray(reinterpret_cast<const char*>(&v4), sizeof v4);
    }
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, address.data.ipv6.address, sizeof v6.sin6_addr);
    // A link-local address is reached through the interface it was seen on.
    if (IN6_IS_ADDR_LINKLOCAL(&v6.sin6_addr) && interface > 0)
        v6.sin6_scope_id = static_cast<uint32_t>(interface);
    return QByteArray(reinterpret_cast<const char*>(&v6), sizeof v6);
}

// A key without a value is kept with a null array, so it still differs from a missing key. For a
// repeated key the entry visited last wins.
QMap<QString, QByteArray> txtPairs(AvahiStringList* list)
{
    QMap<QString, QByteArray> pairs;
    for (AvahiStringList* item = list; item; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0)
            continue;
        pairs.insert(QString::fromUtf8(key), value ? QByteArray(value, static_cast<qsizetype>(size)) : QByteArray());
        avahi_free(key);
        avahi_free(value);
    }
    return pairs;
}

// Queued because daemonLost frees resolvers under Avahi's lock, which must not be taken from
// Avahi's own thread.
void onClientEvent(AvahiClient*, AvahiClientState state, void* browser)
{
    if (state == AVAHI_CLIENT_FAILURE)
        QMetaObject::invokeMethod(
            static_cast<AvahiBrowser*>(browser),
            [target = static_cast<AvahiBrowser*>(browser)] { target->daemonLost(); }, Qt::QueuedConnection);
}

void onBrowseEvent(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                   const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* browser)
{
    auto* target = static_cast<AvahiBrowser*>(browser);
    if (event == AVAHI_BROWSER_FAILURE) {
        QMetaObject::invokeMethod(
            target, [target] { target->daemonLost(); }, Qt::QueuedConnection);
        return;
    }
    if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE)
        return;
    // Avahi's strings last only as long as this callback, so the queued call carries its own
    // copies.
    const QString serviceName = QString::fromUtf8(name);
    const AvahiBrowser::Instance instance{interface, protocol, QByteArray(type), QByteArray(domain)};
    const bool added = event == AVAHI_BROWSER_NEW;
    QMetaObject::invokeMethod(
        target,
        [target, serviceName, instance, added] {
            added ? target->instanceAdded(serviceName, instance) : target->instanceRemoved(serviceName, instance);
        },
        Qt::QueuedConnection);
}

void onResolveEvent(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                    const char* name, const char*, const char*, const char* hostName, const AvahiAddress* address,
                    uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* browser)
{
    // A failed resolve is not reported; its resolver stays in m_resolvers until something else
    // frees it, such as stopResolving.
    if (event != AVAHI_RESOLVER_FOUND || !address)
        return;
    ResolvedService service;
    service.name = QString::fromUtf8(name);
    service.hostName = QString::fromUtf8(hostName);
    service.port = port;
    service.addresses.push_back(socketAddress(*address, port, interface));
    service.txt = txtPairs(txt);
    auto* target = static_cast<AvahiBrowser*>(browser);
    // The resolver pointer travels along as an identity, so that resolved can tell this result
    // from one of an earlier resolver for the same name.
    QMetaObject::invokeMethod(
        target, [target, resolver, service] { target->resolved(service.name, resolver, service); },
        Qt::QueuedConnection);
}

} // namespace

AvahiBrowser::AvahiBrowser()
{
    m_poll = avahi_threaded_poll_new();
    if (!m_poll)
        return;
    int error = 0;
    // No lock is needed yet, as Avahi's thread starts only once there is a client. On failure
    // m_client stays null, and browse and resolve then ask Avahi for nothing.
    m_client = avahi_client_new(avahi_threaded_poll_get(m_poll), static_cast<AvahiClientFlags>(0), onClientEvent, this,
                                &error);
    if (m_client)
        avahi_threaded_poll_start(m_poll);
}

AvahiBrowser::~AvahiBrowser()
{
    if (!m_poll)
        return;
    // With the thread stopped first, no callback runs during the teardown and the frees need no
    // lock. Resolvers and the browser go before the client, since avahi_client_free would free
    // them too and leave these pointers dangling.
    avahi_threaded_poll_stop(m_poll);
    for (const auto& [name, resolver] : m_resolvers)
        avahi_service_resolver_free(resolver);
    if (m_browser)
        avahi_service_browser_free(m_browser);
    if (m_client)
        avahi_client_free(m_client);
    avahi_threaded_poll_free(m_poll);
}

void AvahiBrowser::browse(const QString& type, ServiceBrowserListener* listener)
{
    m_listener = listener;
    if (!m_client || m_browser)
        return;
    PollLock lock(m_poll);
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.toUtf8().constData(),
                                          nullptr, static_cast<AvahiLookupFlags>(0), onBrowseEvent, this);
}

void AvahiBrowser::instanceAdded(const QString& name, const Instance& instance)
{
    std::vector<Instance>& instances = m_instances[name];
    instances.push_back(instance);
    // Only the first announcement of a name is reported. A service seen over IPv4 and IPv6 on one
    // interface arrives twice: size 1 calls serviceFound, size 2 does not.
    if (instances.size() == 1 && m_listener)
        m_listener->serviceFound(name);
}

void AvahiBrowser::instanceRemoved(const QString& name, const Instance& instance)
{
    const auto found = m_instances.find(name);
    if (found == m_instances.end())
        return;
    // Interface and protocol tell the announcements of a name apart. With two known, removing one
    // leaves the other and the service stays; the listener hears of it when the list becomes
    // empty.
    std::erase_if(found->second, [&](const Instance& known) {
        return known.interface == instance.interface && known.protocol == instance.protocol;
    });
    if (!found->second.empty())
        return;
    m_instances.erase(found);
    freeResolver(name);
    if (m_listener)
        m_listener->serviceRemoved(name);
}

void AvahiBrowser::resolve(const QString& name)
{
    const auto found = m_instances.find(name);
    if (!m_client || found == m_instances.end() || m_resolvers.count(name))
        return;
    // An IPv4 announcement is resolved first: its address is the one a URL takes most simply.
    const std::vector<Instance>& instances = found->second;
    const auto chosen = std::find_if(instances.begin(), instances.end(),
                                     [](const Instance& instance) { return instance.protocol == AVAHI_PROTO_INET; });
    const Instance& instance = chosen != instances.end() ? *chosen : instances.front();
    PollLock lock(m_poll);
    AvahiServiceResolver* resolver = avahi_service_resolver_new(
        m_client, instance.interface, instance.protocol, name.toUtf8().constData(), instance.type.constData(),
        instance.domain.constData(), AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0), onResolveEvent, this);
    if (resolver)
        m_resolvers[name] = resolver;
}

void AvahiBrowser::freeResolver(const QString& name)
{
    const auto found = m_resolvers.find(name);
    if (found == m_resolvers.end())
        return;
    PollLock lock(m_poll);
    avahi_service_resolver_free(found->second);
    m_resolvers.erase(found);
}

void AvahiBrowser::stopResolving(const QString& name) { freeResolver(name); }

void AvahiBrowser::resolved(const QString& name, AvahiServiceResolver* resolver, const ResolvedService& service)
{
    // A result of a resolver already freed (stopped, timed out, removed) is dropped.
    const auto found = m_resolvers.find(name);
    if (found == m_resolvers.end() || found->second != resolver)
        return;
    // Freed before the listener is told, so the listener may resolve this name again from inside
    // its callback.
    freeResolver(name);
    if (m_listener)
        m_listener->serviceResolved(service);
}

void AvahiBrowser::daemonLost()
{
    // The map is emptied first, so a listener that calls resolve from serviceRemoved finds no
    // instance and can't start a new resolver during this loop.
    const std::map<QString, std::vector<Instance>> lost = std::move(m_instances);
    m_instances.clear();
    for (const auto& [name, instances] : lost) {
        freeResolver(name);
        if (m_listener)
            m_listener->serviceRemoved(name);
    }
}
