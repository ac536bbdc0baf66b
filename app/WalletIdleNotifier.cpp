/*
 * Sends a document's idle notice through the Qt event queue and emits it as a signal on delivery,
 * using one shared object for all documents.
 */
#include "app/WalletIdleNotifier.h"

#include "app/WalletDocument.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type idleEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct IdleEvent : QEvent {
    explicit IdleEvent(WalletDocument* sender) : QEvent(idleEventType), sender(sender) {}
    // The document may be destroyed while the event is queued. The pointer then turns null, and
    // walletIdle is emitted with a null sender.
    QPointer<WalletDocument> sender;
};

} // namespace

WalletIdleNotifier& WalletIdleNotifier::shared()
{
    static WalletIdleNotifier notifier;
    return notifier;
}

void WalletIdleNotifier::postWhenIdle(WalletDocument* sender)
{
    // The event queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(this, new IdleEvent(sender), Qt::LowEventPriority);
}

void WalletIdleNotifier::customEvent(QEvent* event)
{
    if (event->type() != idleEventType)
        return;
    emit walletIdle(static_cast<IdleEvent*>(event)->sender);
}
