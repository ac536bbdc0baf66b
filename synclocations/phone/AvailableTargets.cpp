/*
 * Keeps two lists of reachable devices, iPhone and Android, fed by service events. A found name
 * gets a timer and a resolve; the resolved service becomes a target in the list its TXT record
 * selects, and the delegate is told; a removal takes the target out again. Probing an address
 * bypasses all this: it asks the device over FTP and returns a target without listing it. The lock
 * covers the two lists only; the names being resolved and their timers are used without it, on the
 * main thread.
 */
#include "synclocations/phone/AvailableTargets.h"

#include "sync/log/DebugFlags.h"
#include "sync/log/SyncDebugLog.h"
#include "sync/setup/SyncSetupError.h"
#include "synclocations/phone/FtpConnectionTimeout.h"
#include "synclocations/phone/PhoneBridge.h"
#include "synclocations/phone/SocketAddressText.h"

#include <QTimer>

#include <algorithm>

namespace phone {

namespace {

const QString kServiceType = QStringLiteral("_kestrinsync._tcp");

void bonjourLog(const char* text)
{
    if (Sync::debugFlagLogBonjour())
        Sync::debugLog("BONJOURLOG", text);
}

void setError(ErrorObject* error, uint32_t code)
{
    if (error)
        *error = SyncSetupError(static_cast<int>(code));
}

// No value means the key is absent, while a key that came without a value gives an empty string.
std::optional<QString> txtText(const ResolvedService& service, const QString& key)
{
    const auto found = service.txt.find(key);
    if (found == service.txt.end())
        return std::nullopt;
    return QString::fromUtf8(found.value());
}

// Erases the first match only. A caller that still holds the shared pointer keeps its target
// alive.
template <class Target>
bool removeByLocation(std::vector<std::shared_ptr<Target>>& targets, const QString& location)
{
    const auto found = std::find_if(targets.begin(), targets.end(), [&](const std::shared_ptr<Target>& target) {
        return target->location() == location;
    });
    if (found == targets.end())
        return false;
    targets.erase(found);
    return true;
}

} // namespace

AvailableTargets::AvailableTargets(std::unique_ptr<ServiceBrowser> browser, SecretSealing passwordSealing)
    : m_browser(std::move(browser)), m_passwordSealing(std::move(passwordSealing))
{
    m_browser->browse(kServiceType, this);
}

AvailableTargets::~AvailableTargets()
{
    // The browser goes first: nothing reports to a half-destroyed object.
    m_browser.reset();
}

// The copy shares its targets with the list: the lock guards the vector, not the fields of the
// targets.
std::vector<std::shared_ptr<IPhoneTarget>> AvailableTargets::getBroadcastingIPhone() const
{
    std::lock_guard lock(m_mutex);
    return m_iPhoneTargets;
}

std::vector<std::shared_ptr<AndroidWirelessTarget>> AvailableTargets::getBroadcastingAndroid() const
{
    std::lock_guard lock(m_mutex);
    return m_androidWirelessTargets;
}

bool AvailableTargets::isListed(const QString& location) const
{
    std::lock_guard lock(m_mutex);
    const auto same = [&](const auto& target) { return target->location() == location; };
    return std::any_of(m_iPhoneTargets.begin(), m_iPhoneTargets.end(), same) ||
           std::any_of(m_androidWirelessTargets.begin(), m_androidWirelessTargets.end(), same);
}

void AvailableTargets::serviceFound(const QString& name)
{
    bonjourLog("netServiceBrowser - add");
    // Looks at resolved targets only, so a name still being resolved passes and gets a fresh
    // timer.
    if (isListed(name)) {
        bonjourLog("netServiceBrowser - duplicate service");
        return;
    }
    if (!m_services.contains(name))
        m_services.append(name);
    // A resolve that takes too long frees its resolver; the service stays listed.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, name] {
        m_browser->stopResolving(name);
        if (const auto found = m_resolveTimers.find(name); found != m_resolveTimers.end()) {
            // The running lambda belongs to this timer's connection, so deletion waits for the
            // event loop instead of destroying it mid-call.
            found->second->deleteLater();
            m_resolveTimers.erase(found);
        }
    });
    if (const auto old = m_resolveTimers.find(name); old != m_resolveTimers.end())
        old->second->deleteLater();
    m_resolveTimers[name] = timer;
    // Started before resolve, which returns no result: if no resolver could be made or no answer
    // comes, the timer still clears its entry after 5000 ms.
    timer->start(kResolveTimeoutMs);
    bonjourLog("netServiceWillResolve");
    m_browser->resolve(name);
}

void AvailableTargets::serviceResolved(const ResolvedService& service)
{
    bonjourLog("netServiceDidResolveAddress");
    if (const auto timer = m_resolveTimers.find(service.name); timer != m_resolveTimers.end()) {
        timer->second->deleteLater();
        m_resolveTimers.erase(timer);
    }
    const QString deviceName = txtText(service, QStringLiteral("name")).value_or(QString());
    const bool android = AndroidWirelessTarget::isAndroidPlatform(txtText(service, QStringLiteral("platform")));
    // The address as text, not the ".local" name: Linux resolves those only with the mDNS
    // name-service module.
    QString host = service.hostName;
    // The first address that converts to text wins; if none does, the host name stays.
    for (const QByteArray& address : service.addresses)
        if (const std::optional<QString> text = ipAddressStringFromSocketAddress(address)) {
            host = *text;
            break;
        }
    if (android) {
        // The target is filled in before it is listed, as the sync thread may read the lists once
        // the lock is released.
        auto target = std::make_shared<AndroidWirelessTarget>(service.name, deviceName, m_passwordSealing);
        target->setHostName(host);
        target->setPort(service.port);
        target->setAddresses(service.addresses);
        std::lock_guard lock(m_mutex);
        m_androidWirelessTargets.push_back(std::move(target));
    } else {
        auto target = std::make_shared<IPhoneTarget>(service.name, deviceName, m_passwordSealing);
        target->setHostName(host);
        target->setPort(service.port);
        std::lock_guard lock(m_mutex);
        m_iPhoneTargets.push_back(std::move(target));
    }
    bonjourLog("will add if there's a delegate");
    // The lock's scope has ended by now. A delegate that calls getBroadcastingIPhone takes the
    // same mutex, which is not recursive and would deadlock if still held.
    if (m_delegate) {
        if (android)
            m_delegate->broadcastingAndroidAdd();
        else
            m_delegate->broadcastingIPhoneAdd();
        bonjourLog("added");
    }
    m_services.removeAll(service.name);
}

void AvailableTargets::serviceRemoved(const QString& name)
{
    bonjourLog("netServiceBrowser - remove");
    std::lock_guard lock(m_mutex);
    // The service name is matched against the location, and the Android list is searched only when
    // the iPhone list had no match.
    if (removeByLocation(m_iPhoneTargets, name) || removeByLocation(m_androidWirelessTargets, name))
        bonjourLog("target was removed");
}

template <class DeviceTarget>
std::shared_ptr<DeviceTarget> AvailableTargets::probe(const QString& address, ErrorObject* error) const
{
    if (address.isEmpty()) {
        setError(error, SyncSetupError::kNullArgument);
        return nullptr;
    }
    // A throwaway target, needed only to make the FTP client of its family.
    const DeviceTarget family{m_passwordSealing};
    const std::unique_ptr<PhoneFtpClient> client = family.createFtpClient();
    client->addHeader(QStringLiteral("SITE GETSERVICEID"));
    client->addHeader(QStringLiteral("SITE GETDEVICENAME"));
    const int port = static_cast<int>(defaultPhoneSyncPort());
    if (client->connect(address, port) != 0) {
        setError(error, SyncSetupError::kCurlError);
        return nullptr;
    }
    const uint32_t result = client->perform();
    client->disconnect();
    if (result != 0) {
        // The code from perform is passed on as it is, unlike a failed connect, which becomes
        // kCurlError whatever it returned.
        setError(error, result);
        return nullptr;
    }
    // A transfer can succeed without both answers, and the target is built from both, so either
    // one missing is an error.
    if (!client->serviceId() || !client->deviceName()) {
        setError(error, SyncSetupError::kUnexpectedDeviceResponse);
        return nullptr;
    }
    auto target = std::make_shared<DeviceTarget>(*client->serviceId(), *client->deviceName(), m_passwordSealing);
    target->setPort(port);
    target->setHostName(address);
    return target;
}

std::shared_ptr<IPhoneTarget> AvailableTargets::getBroadcastingIPhoneFromIPAddress(const QString& address,
                                                                                   ErrorObject* error) const
{
    return probe<IPhoneTarget>(address, error);
}

std::shared_ptr<AndroidWirelessTarget> AvailableTargets::getBroadcastingAndroidFromIPAddress(const QString& address,
                                                                                             ErrorObject* error) const
{
    return probe<AndroidWirelessTarget>(address, error);
}

std::optional<QString> AvailableTargets::ipAddressStringFromSocketAddress(const QByteArray& address)
{
    // The leading :: picks the global function; without it the name would find this member, which
    // would call itself without end. The two timeout functions below need it for the same reason.
    return ::ipAddressStringFromSocketAddress(address);
}

void AvailableTargets::setFtpConnectionTimeout(uint32_t seconds) { ::setFtpConnectionTimeout(seconds); }

uint32_t AvailableTargets::getFtpConnectionTimeout() { return ::getFtpConnectionTimeout(); }

} // namespace phone
