#pragma once

#include "base/qt/NotificationCenter.h"
#include "crashreport/model/NightjarConfiguration.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

// Turns the application's notifications into breadcrumbs. On Linux the notifications come from
// ApplicationNotificationBridge, which puts what the handlers read into the user information:
// "window" (the window's description, title and so on), "selectedRow"/"selectedColumn",
// "MenuItem" (the action's title), "accessibilityLabel" and "thermalState".
class NightjarNotificationBreadcrumbs {
public:
    using Sink = std::function<void(const QString& message, const QVariantMap& metadata, int type)>;

    NightjarNotificationBreadcrumbs(const NightjarConfiguration& configuration, Sink sink,
                                    NotificationCenter& center = NotificationCenter::defaultCenter(),
                                    NotificationCenter& workspaceCenter = workspaceNotificationCenter());

    // The centre of the workspace's notifications, which nothing posts on on Linux.
    static NotificationCenter& workspaceNotificationCenter();
    static const QHash<QString, QString>& notificationNameMap();
    // The name map's message, else the name without "Notification".
    static QString messageForNotification(const QString& name);

    void start();
    // Observes one more name on the default centre, with the plain handler.
    void startListeningForNotification(const QString& name);

private:
    void observe(NotificationCenter& center, const char* name,
                 void (NightjarNotificationBreadcrumbs::*handler)(const Notification&));
    void addBreadcrumbForNotification(const Notification& notification);
    void addBreadcrumbForTableViewNotification(const Notification& notification);
    void addBreadcrumbForMenuItemNotification(const Notification& notification);
    void addBreadcrumbForControlNotification(const Notification& notification);
    void thermalStateDidChange(const Notification& notification);

    NightjarConfiguration m_configuration;
    Sink m_sink;
    NotificationCenter& m_center;
    NotificationCenter& m_workspaceCenter;
    std::vector<ObservationToken> m_observations;
};
