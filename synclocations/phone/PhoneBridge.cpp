#include "synclocations/phone/PhoneBridge.h"

#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/AvailableTargets.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace {

constexpr uint32_t kPhoneSyncPort = 49050;
std::atomic<uint32_t> g_defaultPort{kPhoneSyncPort};

bool sameLocation(const QString& a, const std::wstring& b)
{
    return a.compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

phone::AvailableTargets* availableTargetsOf(const Sync::RunTargets& run)
{
    return dynamic_cast<phone::AvailableTargets*>(run.availableTargets.get());
}

template <class Targets>
bool findIn(const Targets& targets, const std::wstring& location, std::wstring& host, uint32_t& port)
{
    for (const auto& target : targets) {
        if (sameLocation(target->location(), location)) {
            host = target->hostName().toStdWString();
            port = static_cast<uint32_t>(target->port());
            return true;
        }
    }
    return false;
}

// The work on the main thread, the caller waiting; at once when the caller is the main thread or
// there is no application object.
void onMainThread(const std::function<void()>& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

} // namespace

uint32_t defaultPhoneSyncPort() { return g_defaultPort; }

void setDefaultPhoneSyncPortForTests(uint32_t port) { g_defaultPort = port ? port : kPhoneSyncPort; }

bool findBroadcastingPhone(PhoneFamily family, const Sync::RunTargets& run, const std::wstring& location,
                           std::wstring& host, uint32_t& port)
{
    const phone::AvailableTargets* targets = availableTargetsOf(run);
    if (!targets)
        return false;
    return family == PhoneFamily::IPhone ? findIn(targets->getBroadcastingIPhone(), location, host, port)
                                         : findIn(targets->getBroadcastingAndroid(), location, host, port);
}

bool findBroadcastingIPhone(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                            uint32_t& port)
{
    return findBroadcastingPhone(PhoneFamily::IPhone, run, location, host, port);
}

bool findBroadcastingAndroid(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                             uint32_t& port)
{
    return findBroadcastingPhone(PhoneFamily::Android, run, location, host, port);
}

std::shared_ptr<PhoneTarget> findStoredPhoneTarget(const Sync::RunTargets& run, const std::wstring& location)
{
    const SyncSetup* setup = run.setup.get();
    if (!setup)
        return nullptr;
    for (const std::shared_ptr<TargetLinks>& links : setup->targetLinksArray()) {
        auto phone = std::dynamic_pointer_cast<PhoneTarget>(links ? links->target : nullptr);
        if (phone && sameLocation(phone->location(), location))
            return phone;
    }
    return nullptr;
}

bool getStoredPhoneAddress(const Sync::RunTargets& run, const std::wstring& location, std::wstring& host,
                           uint32_t& port)
{
    const std::shared_ptr<PhoneTarget> target = findStoredPhoneTarget(run, location);
    if (!target || target->hostName().isNull())
        return false;
    host = target->hostName().toStdWString();
    port = static_cast<uint32_t>(target->port());
    return true;
}

bool storePhoneAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& host,
                       uint32_t port)
{
    const std::shared_ptr<PhoneTarget> target = findStoredPhoneTarget(run, location);
    if (!target)
        return false;
    // The set-up belongs to the main thread: the target changes and the set-up is saved there.
    onMainThread([&] {
        target->setPort(static_cast<int>(port));
        target->setHostName(QString::fromStdWString(host));
        run.setup.get()->save();
    });
    return true;
}

std::wstring getStoredPhoneName(const Sync::RunTargets& run, const std::wstring& location)
{
    const std::shared_ptr<PhoneTarget> target = findStoredPhoneTarget(run, location);
    if (!target || target->hostName().isNull())
        return std::wstring();
    return target->name().toStdWString();
}

bool probePhoneAtAddress(PhoneFamily family, const Sync::RunTargets& run, const std::wstring& location,
                         const std::wstring& address)
{
    const phone::AvailableTargets* targets = availableTargetsOf(run);
    if (!targets)
        return false;
    const QString text = QString::fromStdWString(address);
    const std::shared_ptr<PhoneTarget> found =
        family == PhoneFamily::IPhone
            ? std::shared_ptr<PhoneTarget>(targets->getBroadcastingIPhoneFromIPAddress(text, nullptr))
            : std::shared_ptr<PhoneTarget>(targets->getBroadcastingAndroidFromIPAddress(text, nullptr));
    return found && sameLocation(found->location(), location);
}

bool probeIPhoneAtAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& address)
{
    return probePhoneAtAddress(PhoneFamily::IPhone, run, location, address);
}

bool probeAndroidAtAddress(const Sync::RunTargets& run, const std::wstring& location, const std::wstring& address)
{
    return probePhoneAtAddress(PhoneFamily::Android, run, location, address);
}
