#pragma once

#include "base/qt/NotificationCenter.h"

#include <QObject>
#include <QVariantMap>

class QAbstractItemView;
class QMenu;
class QWindow;

// Posts, on the notification centre, the application notifications the crash reporter observes,
// from what Qt reports: activation and termination, a window becoming key, entering or leaving
// full screen, being minimised or closed (each with the window as sender and its description in
// "window"), actions of registered menus, selection changes of registered item views, and line
// edits beginning and ending an edit. The undo manager posts its own notifications.
class ApplicationNotificationBridge : public QObject {
public:
    // Installs itself on the running application.
    explicit ApplicationNotificationBridge(NotificationCenter& center = NotificationCenter::defaultCenter());
    ~ApplicationNotificationBridge() override;

    void registerMenu(QMenu* menu);
    void registerItemView(QAbstractItemView* view);

    // "description" (class and object name), "title" (the window's kind: its class) and, for a main
    // window, "viewController" (its central widget's class and object name) of a top-level widget
    // or window; empty for anything else. No window title or file path: they name the user's files.
    static QVariantMap windowDescription(QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void postWindowNotification(const char* name, QObject* window);

    NotificationCenter& m_center;
    bool m_active = false;
};
