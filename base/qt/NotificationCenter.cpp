/*
 * Keeps registrations in a list guarded by a mutex and delivers each notification from a copy of
 * that list. Observers run without the lock, so they can add or end observations or post again
 * without deadlock. The copy can hold registrations that have ended since, which is why each
 * carries an atomic flag that post checks just before the call.
 */
#include "base/qt/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Registration {
    QString name;
    const void* sender = nullptr;
    NotificationCenter::Observer observer;
    std::atomic<bool> active{true};
};

} // namespace

struct NotificationCenter::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Registration>> registrations;
};

NotificationCenter::NotificationCenter() : m_registry(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter()
{
    std::lock_guard lock(m_registry->mutex);
    for (auto& registration : m_registry->registrations)
        registration->active = false;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

ObservationToken NotificationCenter::addObserver(const QString& name, const void* sender, Observer observer)
{
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->sender = sender;
    registration->observer = std::move(observer);
    {
        std::lock_guard lock(m_registry->mutex);
        m_registry->registrations.push_back(registration);
    }
    std::weak_ptr<Registry> registry = m_registry;
    std::weak_ptr<Registration> weakRegistration = registration;
    return ObservationToken([registry, weakRegistration] {
        auto registrationAlive = weakRegistration.lock();
        if (!registrationAlive)
            return;
        // Cleared before waiting for the lock, so a post on another thread skips this observer at
        // once; a call already under way there may still finish after the cancel.
        registrationAlive->active = false;
        if (auto registryAlive = registry.lock()) {
            std::lock_guard lock(registryAlive->mutex);
            std::erase(registryAlive->registrations, registrationAlive);
        }
    });
}

void NotificationCenter::post(const QString& name, const void* sender, const QVariantMap& userInfo)
{
    std::vector<std::shared_ptr<Registration>> snapshot;
    {
        std::lock_guard lock(m_registry->mutex);
        // An observer added during the delivery is not in this copy and first hears the next
        // notification.
        snapshot = m_registry->registrations;
    }
    const Notification notification{name, sender, userInfo};
    for (const auto& registration : snapshot) {
        if (!registration->active)
            continue;
        if (!registration->name.isEmpty() && registration->name != name)
            continue;
        // A notification posted with a null sender therefore reaches only observers that left the
        // sender open.
        if (registration->sender && registration->sender != sender)
            continue;
        registration->observer(notification);
    }
}
