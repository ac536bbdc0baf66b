#pragma once

class QObject;

// Windows and documents that a command closes are deleted only once every event handler that was
// running has returned. A command chosen from a menu, a toolbar, a shortcut or a context menu, or
// run by a timer, may close its own window inside a nested (modal) loop: a sync run closes every
// wallet inside its window's loop. Qt's deleteLater would delete the window as soon as that inner
// loop turns, under the handler still running in the outer one. Main thread only.
namespace DeferredDeletion {

// Deletes the object (deleteLater) once no event handler runs; when none runs, at once.
void deleteWhenHandlersReturn(QObject* object);

// Marks one event handler as running; the application object makes one around every event.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

} // namespace DeferredDeletion
