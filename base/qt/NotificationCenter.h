#pragma once
#include "base/qt/ObservationToken.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One posted notification: its name, the object that sent it (compared by identity only) and
// its user information.
struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Notifications by name, delivered at once to the observers on the thread that posts them, in the
// order they were added. An observer chooses a name and a sender, either of which may be left
// open (an empty name or a null sender match every notification). Observations may be added and
// ended from any thread and from inside an observer.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's one centre, for notifications between subsystems.
    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObservationToken addObserver(const QString& name, const void* sender, Observer observer);
    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});

private:
    struct Registry;
    std::shared_ptr<Registry> m_registry;
};
