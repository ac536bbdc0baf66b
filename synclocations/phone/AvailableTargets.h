#pragma once
#include "sync/api/SyncDeviceFinder.h"
#include "synclocations/phone/PhoneTarget.h"
#include "synclocations/phone/ServiceBrowser.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ErrorObject;
class QTimer;

namespace phone {

// Told when a device was added (removals are not told).
class AvailableTargetsDelegate {
public:
    virtual ~AvailableTargetsDelegate() = default;
    virtual void broadcastingIPhoneAdd() {}
    virtual void broadcastingAndroidAdd() {}
};

// The phones and tablets whose app offers its wallets now: found by browsing the local network for
// "_kestrinsync._tcp" (each found service resolved into a target), or by probing an address the
// user typed. Lives on the main thread, where the browser reports; the lists are copied under a
// lock, so the sync thread may read them. The shell and the runs hold it as a SyncDeviceFinder.
// The targets it makes seal their sync passwords with the sealing it is given.
class AvailableTargets : public QObject, public SyncDeviceFinder, private ServiceBrowserListener {
public:
    // Browses from now on, for the object's lifetime.
    AvailableTargets(std::unique_ptr<ServiceBrowser> browser, SecretSealing passwordSealing);
    ~AvailableTargets() override;

    std::vector<std::shared_ptr<IPhoneTarget>> getBroadcastingIPhone() const;
    std::vector<std::shared_ptr<AndroidWirelessTarget>> getBroadcastingAndroid() const;
    // A new target for the device answering at the address (not added to the lists), or null with
    // the SyncSetup error: 5 no address, 7 no client, 6 no service id or name, or the client's code.
    std::shared_ptr<IPhoneTarget> getBroadcastingIPhoneFromIPAddress(const QString& address, ErrorObject* error) const;
    std::shared_ptr<AndroidWirelessTarget> getBroadcastingAndroidFromIPAddress(const QString& address,
                                                                               ErrorObject* error) const;

    AvailableTargetsDelegate* delegate() const { return m_delegate; }
    void setDelegate(AvailableTargetsDelegate* delegate) { m_delegate = delegate; }

    // Services found and being resolved.
    QStringList services() const { return m_services; }

    static std::optional<QString> ipAddressStringFromSocketAddress(const QByteArray& address);
    static void setFtpConnectionTimeout(uint32_t seconds);
    static uint32_t getFtpConnectionTimeout();

    // How long a resolve may take before its resolver is freed.
    static constexpr int kResolveTimeoutMs = 5000;

private:
    void serviceFound(const QString& name) override;
    void serviceResolved(const ResolvedService& service) override;
    void serviceRemoved(const QString& name) override;

    bool isListed(const QString& location) const;
    template <class DeviceTarget>
    std::shared_ptr<DeviceTarget> probe(const QString& address, ErrorObject* error) const;

    std::unique_ptr<ServiceBrowser> m_browser;
    const SecretSealing m_passwordSealing;
    AvailableTargetsDelegate* m_delegate = nullptr;
    QStringList m_services;
    std::map<QString, QTimer*> m_resolveTimers;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<IPhoneTarget>> m_iPhoneTargets;
    std::vector<std::shared_ptr<AndroidWirelessTarget>> m_androidWirelessTargets;
};

} // namespace phone
