/*
 * Turns Qt signals and events into named notifications on m_center. The constructor connects the
 * application's own signals and installs the object as an event filter on the application, which
 * brings it close, window-state and focus events; menus and item views are followed once
 * registered. Window notifications go through postWindowNotification, which adds the map built by
 * windowDescription. m_active and a property on each line edit hold the earlier state, so that an
 * unchanged activation or an unedited text is not told.
 */
#include "crashreport/client/ApplicationNotificationBridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace {

QString objectDescription(const QObject* object)
{
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral("(%1)").arg(name));
}

// What kind of window it is, by its class. Never its title or file: a wallet window's title is the
// wallet's file name, and breadcrumbs travel with every report.
QString windowKind(const QObject* window)
{
    const QString className = QString::fromLatin1(window->metaObject()->className());
    // "app::MainWindow" has its last colon at 4, so the kind starts at 5; with no colon
    // lastIndexOf gives -1 and the whole name is kept.
    return className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

ApplicationNotificationBridge::ApplicationNotificationBridge(NotificationCenter& center) : m_center(center)
{
    // Without a GUI application nothing is connected and no filter is installed; the object then
    // follows just registered menus and views.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    m_active = application->applicationState() == Qt::ApplicationActive;
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Inactive, hidden and suspended all count as not active, so going from inactive to hidden
        // posts nothing more.
        if (active == m_active)
            return;
        m_active = active;
        if (active) {
            m_center.post(QStringLiteral("NSApplicationWillBecomeActiveNotification"));
            m_center.post(QStringLiteral("NSApplicationDidBecomeActiveNotification"));
        } else {
            m_center.post(QStringLiteral("NSApplicationDidResignActiveNotification"));
        }
    });
    connect(application, &QCoreApplication::aboutToQuit, this,
            [this] { m_center.post(QStringLiteral("NSApplicationWillTerminateNotification")); });
    connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window)
            return;
        // A widget window is posted as its widget, as its close and state changes are.
        QObject* object = window;
        if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            for (QWidget* widget : widgets->topLevelWidgets()) {
                // A widget without a native window has a null handle and cannot match; a QWindow
                // that belongs to no widget stays the sender itself.
                if (widget->windowHandle() == window)
                    object = widget;
            }
        }
        postWindowNotification("NSWindowDidBecomeKeyNotification", object);
    });
    application->installEventFilter(this);
}

ApplicationNotificationBridge::~ApplicationNotificationBridge()
{
    // The application may already be destroyed when this runs.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

QVariantMap ApplicationNotificationBridge::windowDescription(QObject* object)
{
    QVariantMap description;
    // A child widget fails this test and is no QWindow either, so it gets the empty map.
    if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow()) {
        description.insert(QStringLiteral("description"), objectDescription(widget));
        description.insert(QStringLiteral("title"), windowKind(widget));
        if (auto* main = qobject_cast<QMainWindow*>(widget); main && main->centralWidget())
            description.insert(QStringLiteral("viewController"), objectDescription(main->centralWidget()));
    } else if (auto* window = qobject_cast<QWindow*>(object)) {
        description.insert(QStringLiteral("description"), objectDescription(window));
        description.insert(QStringLiteral("title"), windowKind(window));
    }
    return description;
}

void ApplicationNotificationBridge::postWindowNotification(const char* name, QObject* window)
{
    m_center.post(QLatin1String(name), window, {{QStringLiteral("window"), windowDescription(window)}});
}

void ApplicationNotificationBridge::registerMenu(QMenu* menu)
{
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        // The ampersand marks the shortcut letter: "&Open" is posted as "Open".
        m_center.post(QStringLiteral("NSMenuWillSendActionNotification"), action,
                      {{QStringLiteral("MenuItem"), action->text().remove(QLatin1Char('&'))}});
    });
}

void ApplicationNotificationBridge::registerItemView(QAbstractItemView* view)
{
    // The view's model must be set: its selection model is the one followed.
    if (!view->selectionModel())
        return;
    // Bound to the selection model the view has now; setting another model on the view gives it a
    // new one, which needs another registration.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, view] {
        // The signal carries just the changes, so the whole selection is read again; an emptied
        // one is posted as row and column -1.
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        const QModelIndex first = selected.isEmpty() ? QModelIndex() : selected.first();
        m_center.post(QStringLiteral("NSTableViewSelectionDidChangeNotification"), view,
                      {{QStringLiteral("selectedRow"), first.isValid() ? first.row() : -1},
                       {QStringLiteral("selectedColumn"), first.isValid() ? first.column() : -1}});
    });
}

bool ApplicationNotificationBridge::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Close:
        if (widget && widget->isWindow())
            postWindowNotification("NSWindowWillCloseNotification", widget);
        break;
    case QEvent::WindowStateChange:
        if (widget && widget->isWindow()) {
            // Old and new flags are compared so that a post marks a transition: a window that
            // stays full screen while another flag changes posts nothing about full screen.
            const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
            const Qt::WindowStates now = widget->windowState();
            if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
                postWindowNotification("NSWindowWillMiniaturizeNotification", widget);
            if ((now & Qt::WindowFullScreen) && !(old & Qt::WindowFullScreen))
                postWindowNotification("NSWindowDidEnterFullScreenNotification", widget);
            if (!(now & Qt::WindowFullScreen) && (old & Qt::WindowFullScreen))
                postWindowNotification("NSWindowDidExitFullScreenNotification", widget);
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            const bool editing = event->type() == QEvent::FocusIn;
            // Ending is told only after an edit: the text changed while it had the focus.
            if (editing) {
                // Kept on the edit itself, so it lasts as long as the edit and the texts of
                // several edits do not mix.
                edit->setProperty("kestrinEditStartText", edit->text());
            } else if (edit->property("kestrinEditStartText").toString() == edit->text()) {
                // "abc" left as "abc" ends here, even if it was changed and put back in between.
                break;
            }
            m_center.post(editing ? QStringLiteral("NSControlTextDidBeginEditingNotification")
                                  : QStringLiteral("NSControlTextDidEndEditingNotification"),
                          edit, {{QStringLiteral("accessibilityLabel"), edit->accessibleName()}});
        }
        break;
    default: break;
    }
    // False lets the event go on to its receiver; true would swallow it.
    return false;
}
