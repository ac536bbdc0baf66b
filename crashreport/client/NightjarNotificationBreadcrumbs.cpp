/*
 * Registers handlers on two notification centres and passes what they receive to one sink as
 * breadcrumbs. start() picks the notifications by the breadcrumb types the configuration enables,
 * observe() ties a name to a member function, and the handler copies the details it knows from the
 * user information into metadata. The message is derived from the notification's name. The last
 * thermal state is shared by all instances, so that a repeated report of the same state is
 * dropped.
 */
#include "crashreport/client/NightjarNotificationBreadcrumbs.h"

#include "crashreport/model/NightjarBreadcrumb.h"
#include "crashreport/support/NightjarPayloadHelpers.h"

#include <atomic>

namespace {

// The last thermal state seen in the process: nominal until the first notification.
std::atomic<long long> gLastThermalState = 0;

} // namespace

// Only stores its arguments: nothing is observed before start() or
// startListeningForNotification(). Both centres are held by reference and must outlive this
// object.
NightjarNotificationBreadcrumbs::NightjarNotificationBreadcrumbs(const NightjarConfiguration& configuration, Sink sink,
                                                                 NotificationCenter& center,
                                                                 NotificationCenter& workspaceCenter)
    : m_configuration(configuration), m_sink(std::move(sink)), m_center(center), m_workspaceCenter(workspaceCenter)
{}

NotificationCenter& NightjarNotificationBreadcrumbs::workspaceNotificationCenter()
{
    // Created on first use and never deleted, so the reference stays valid even while other
    // statics are destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

const QHash<QString, QString>& NightjarNotificationBreadcrumbs::notificationNameMap()
{
    // Keys are matched whole and with case. The map holds wording alone: adding a name here does
    // not make start() observe it.
    static const QHash<QString, QString> map = {
        {QStringLiteral("NSProcessInfoThermalStateDidChangeNotification"), QStringLiteral("Thermal State Changed")},
        {QStringLiteral("NSUndoManagerDidRedoChangeNotification"), QStringLiteral("Redo Operation")},
        {QStringLiteral("NSUndoManagerDidUndoChangeNotification"), QStringLiteral("Undo Operation")},
        {QStringLiteral("NSApplicationDidBecomeActiveNotification"), QStringLiteral("App Became Active")},
        {QStringLiteral("NSApplicationDidHideNotification"), QStringLiteral("App Did Hide")},
        {QStringLiteral("NSApplicationDidResignActiveNotification"), QStringLiteral("App Resigned Active")},
        {QStringLiteral("NSApplicationDidUnhideNotification"), QStringLiteral("App Did Unhide")},
        {QStringLiteral("NSApplicationWillTerminateNotification"), QStringLiteral("App Will Terminate")},
        {QStringLiteral("NSControlTextDidBeginEditingNotification"), QStringLiteral("Control Text Began Edit")},
        {QStringLiteral("NSControlTextDidEndEditingNotification"), QStringLiteral("Control Text Ended Edit")},
        {QStringLiteral("NSMenuWillSendActionNotification"), QStringLiteral("Menu Will Send Action")},
        {QStringLiteral("NSTableViewSelectionDidChangeNotification"), QStringLiteral("TableView Select Change")},
        {QStringLiteral("NSWindowDidBecomeKeyNotification"), QStringLiteral("Window Became Key")},
        {QStringLiteral("NSWindowDidEnterFullScreenNotification"), QStringLiteral("Window Entered Full Screen")},
        {QStringLiteral("NSWindowDidExitFullScreenNotification"), QStringLiteral("Window Exited Full Screen")},
        {QStringLiteral("NSWindowWillCloseNotification"), QStringLiteral("Window Will Close")},
        {QStringLiteral("NSWindowWillMiniaturizeNotification"), QStringLiteral("Window Will Miniaturize")},
        {QStringLiteral("NSWorkspaceScreensDidSleepNotification"), QStringLiteral("Workspace Screen Slept")},
        {QStringLiteral("NSWorkspaceScreensDidWakeNotification"), QStringLiteral("Workspace Screen Awoke")},
    };
    return map;
}

QString NightjarNotificationBreadcrumbs::messageForNotification(const QString& name)
{
    // "NSWindowDidBecomeKeyNotification" is mapped and gives "Window Became Key"; an unmapped
    // "SyncDidEndNotification" gives "SyncDidEnd". remove() takes out each occurrence, not just
    // one at the end.
    const auto found = notificationNameMap().constFind(name);
    if (found != notificationNameMap().constEnd())
        return *found;
    QString message = name;
    return message.remove(QStringLiteral("Notification"));
}

void NightjarNotificationBreadcrumbs::observe(NotificationCenter& center, const char* name,
                                              void (NightjarNotificationBreadcrumbs::*handler)(const Notification&))
{
    // The lambda keeps a raw this, so the object must stay at its address for as long as the
    // observation lasts.
    m_observations.push_back(center.addObserver(QLatin1String(name), nullptr,
                                                [this, handler](const Notification& n) { (this->*handler)(n); }));
}

// Meant to run once: it does not look for earlier observations, so a second call would register
// the same handlers again. The enabled types are tested here and not in the handlers.
void NightjarNotificationBreadcrumbs::start()
{
    if (m_configuration.shouldRecordBreadcrumbType(BreadcrumbState)) {
        for (const char* name : {"NSUndoManagerDidRedoChangeNotification", "NSUndoManagerDidUndoChangeNotification",
                                 "NSApplicationDidBecomeActiveNotification", "NSApplicationDidHideNotification",
                                 "NSApplicationDidResignActiveNotification", "NSApplicationDidUnhideNotification",
                                 "NSApplicationWillTerminateNotification", "NSWindowDidBecomeKeyNotification",
                                 "NSWindowDidEnterFullScreenNotification", "NSWindowDidExitFullScreenNotification",
                                 "NSWindowWillCloseNotification", "NSWindowWillMiniaturizeNotification"}) {
            observe(m_center, name, &NightjarNotificationBreadcrumbs::addBreadcrumbForNotification);
        }
        observe(m_workspaceCenter, "NSWorkspaceScreensDidSleepNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForNotification);
        observe(m_workspaceCenter, "NSWorkspaceScreensDidWakeNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForNotification);
        // Menu actions and thermal changes sit under the state switch because their handlers pass
        // BreadcrumbState to the sink; a handler moved to another group needs its type changed
        // with it.
        observe(m_center, "NSMenuWillSendActionNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForMenuItemNotification);
        observe(m_center, "NSProcessInfoThermalStateDidChangeNotification",
                &NightjarNotificationBreadcrumbs::thermalStateDidChange);
    }
    if (m_configuration.shouldRecordBreadcrumbType(BreadcrumbNavigation)) {
        observe(m_center, "NSTableViewSelectionDidChangeNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForTableViewNotification);
    }
    if (m_configuration.shouldRecordBreadcrumbType(BreadcrumbUser)) {
        observe(m_center, "NSControlTextDidBeginEditingNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForControlNotification);
        observe(m_center, "NSControlTextDidEndEditingNotification",
                &NightjarNotificationBreadcrumbs::addBreadcrumbForControlNotification);
    }
}

// Not filtered by the enabled types: the name is recorded as BreadcrumbState even when start()
// skipped that group. A name that start() already observes gets a second observation.
void NightjarNotificationBreadcrumbs::startListeningForNotification(const QString& name)
{
    m_observations.push_back(m_center.addObserver(
        name, nullptr, [this](const Notification& notification) { addBreadcrumbForNotification(notification); }));
}

void NightjarNotificationBreadcrumbs::addBreadcrumbForNotification(const Notification& notification)
{
    QVariantMap metadata;
    // Without a "window" entry the map is empty and the breadcrumb goes out with its message
    // alone.
    if (notification.name.startsWith(QStringLiteral("NSWindow"))) {
        const QVariantMap window = notification.userInfo.value(QStringLiteral("window")).toMap();
        for (auto it = window.constBegin(); it != window.constEnd(); ++it) {
            // Values are stored as text, so one with no string form is dropped just like an empty
            // one.
            if (!it.value().toString().isEmpty())
                metadata.insert(it.key(), it.value().toString());
        }
    }
    m_sink(messageForNotification(notification.name), metadata, BreadcrumbState);
}

void NightjarNotificationBreadcrumbs::addBreadcrumbForTableViewNotification(const Notification& notification)
{
    QVariantMap metadata;
    // Without a sender both keys are left out. With one, -1 stands for a key missing from the user
    // information; a value that is there but is no number becomes 0.
    if (notification.sender) {
        metadata.insert(QStringLiteral("selectedRow"),
                        notification.userInfo.value(QStringLiteral("selectedRow"), -1).toInt());
        metadata.insert(QStringLiteral("selectedColumn"),
                        notification.userInfo.value(QStringLiteral("selectedColumn"), -1).toInt());
    }
    m_sink(messageForNotification(notification.name), metadata, BreadcrumbNavigation);
}

void NightjarNotificationBreadcrumbs::addBreadcrumbForMenuItemNotification(const Notification& notification)
{
    QVariantMap metadata;
    const QVariant item = notification.userInfo.value(QStringLiteral("MenuItem"));
    // Takes text alone: a missing item or one of another type leaves "action" out instead of being
    // converted.
    if (item.typeId() == QMetaType::QString)
        metadata.insert(QStringLiteral("action"), item.toString());
    m_sink(messageForNotification(notification.name), metadata, BreadcrumbState);
}

void NightjarNotificationBreadcrumbs::addBreadcrumbForControlNotification(const Notification& notification)
{
    QVariantMap metadata;
    const QString label = notification.userInfo.value(QStringLiteral("accessibilityLabel")).toString();
    if (!label.isEmpty())
        metadata.insert(QStringLiteral("label"), label);
    m_sink(messageForNotification(notification.name), metadata, BreadcrumbUser);
}

void NightjarNotificationBreadcrumbs::thermalStateDidChange(const Notification& notification)
{
    // Linux reports no thermal state: nominal, unless the notification names one.
    const long long state = notification.userInfo.value(QStringLiteral("thermalState"), 0).toLongLong();
    // exchange() stores the new state and returns the old in one step, so two threads handling the
    // same change cannot both see the old value. Going from 0 to 2 records one breadcrumb; another
    // 2 returns below. With several instances, the first to handle a change is the one that
    // records it.
    const long long last = gLastThermalState.exchange(state);
    if (state == last)
        return;
    // A state without a name still gets its key, with an empty string.
    m_sink(messageForNotification(notification.name),
           {{QStringLiteral("from"), NightjarThermalStateName(last).value_or(QString())},
            {QStringLiteral("to"), NightjarThermalStateName(state).value_or(QString())}},
           BreadcrumbState);
}
