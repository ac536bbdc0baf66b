#include "app/DeferredDeletion.h"

#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace DeferredDeletion {

namespace {

// Per thread: events are delivered on every thread, while objects wait on the main thread only.
thread_local int handlerDepth = 0;
thread_local std::vector<QPointer<QObject>> waiting;

} // namespace

void deleteWhenHandlersReturn(QObject* object)
{
    if (!object)
        return;
    if (handlerDepth == 0)
        object->deleteLater();
    else
        waiting.emplace_back(object);
}

HandlerScope::HandlerScope() { ++handlerDepth; }

HandlerScope::~HandlerScope()
{
    if (--handlerDepth != 0 || waiting.empty())
        return;
    // Deleted when the loop turns next, after the code that delivered the event has finished with it.
    const std::vector<QPointer<QObject>> ready = std::exchange(waiting, {});
    for (const QPointer<QObject>& object : ready)
        if (object)
            object->deleteLater();
}

} // namespace DeferredDeletion
