/*
 * Gives the process its identity for settings, titles and icon, then stands in the path of the
 * events Qt delivers. User input is stamped before the receiver sees it, and whatever a handler
 * throws is caught here and passed on for reporting, so it does not unwind through Qt's event
 * loop. File-open requests, quitting and exception reports go to the shared application
 * controller, which may be absent, so it is tested before each use. The input stamp starts at
 * construction time, so idle time is counted from the start of the process.
 */
#include "app/WalletApplication.h"

#include "app/AppController.h"
#include "app/DeferredDeletion.h"
#include "appkit/AppSeams.h"
#include "appkit/widgets/WindowTitleRoom.h"

#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>

#include <cstdio>
#include <stdexcept>

namespace {

// The program's icon at every size it was rendered in.
QIcon programIcon()
{
    QIcon icon;
    for (const QFileInfo& size : QDir(QStringLiteral(":/app/icon")).entryInfoList(QDir::Dirs))
        icon.addFile(size.filePath() + QStringLiteral("/apps/kestrin.png"));
    return icon;
}

} // namespace

WalletApplication::WalletApplication(int& argc, char** argv)
    : QApplication(argc, argv), m_lastWalletEventTime(AppSeams::clock().now())
{
    // Alerts and sheets take their titles from these; the settings store is theirs too.
    setOrganizationName(QStringLiteral("Velmo Software"));
    setApplicationName(QStringLiteral("Kestrin"));
    setApplicationDisplayName(QStringLiteral("Kestrin"));
    // The desktop entry kestrin.desktop names the program's windows and icon.
    setDesktopFileName(QStringLiteral("kestrin"));
    setWindowIcon(programIcon());
    // No window is narrower than its title.
    installEventFilter(new WindowTitleRoom(this));
}

WalletApplication* WalletApplication::instance()
{
    return qobject_cast<WalletApplication*>(QCoreApplication::instance());
}

bool WalletApplication::isUserInputEvent(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

bool WalletApplication::notify(QObject* receiver, QEvent* event)
{
    if (event && isUserInputEvent(*event))
        setLastWalletEventTime(AppSeams::clock().now());
    // Declared outside the try block, so the scope still stands while a caught exception is being
    // reported.
    const DeferredDeletion::HandlerScope handler;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& exception) {
        reportException(exception);
    } catch (...) {
        reportException(std::runtime_error("unknown exception in an event handler"));
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

bool WalletApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        const auto* open = static_cast<QFileOpenEvent*>(event);
        // An event without a file name is passed on as its URL text. The event is consumed even
        // when no controller exists, and the request is then dropped.
        if (AppController* controller = AppController::shared())
            controller->handleArguments({open->file().isEmpty() ? open->url().toString() : open->file()});
        return true;
    }
    return QApplication::event(event);
}

void WalletApplication::closeKestrin()
{
    if (AppController* controller = AppController::shared())
        controller->terminate();
    else
        quit();
}

void WalletApplication::reportException(const std::exception& exception)
{
    if (AppController* controller = AppController::shared())
        controller->reportException(exception);
    // Written in both cases, so the message also reaches stderr when the controller has taken the
    // report.
    std::fprintf(stderr, "Kestrin: exception in an event handler: %s\n", exception.what());
}
