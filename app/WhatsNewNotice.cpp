/*
 * A click only asks the controller for the page; the button hides when the didShowWhatsNew
 * notification arrives, so the click handler itself never changes its visibility.
 */
#include "app/WhatsNewNotice.h"

#include "app/AppController.h"
#include "app/services/InformationWindowsService.h"
#include "app/services/NeighbourServices.h"
#include "base/qt/NotificationCenter.h"

#include <QPointer>

WhatsNewNotice::WhatsNewNotice(QWidget* parent) : QPushButton(tr("What's New"), parent)
{
    setObjectName("whatsNewNotificationButton");
    // An explicit hide keeps Qt from showing the button along with its parent; only
    // windowDidLoad() reveals it.
    hide();
    connect(this, &QPushButton::clicked, this, [] {
        if (AppController* controller = AppController::shared())
            controller->showWhatsNew();
    });
}

void WhatsNewNotice::windowDidLoad()
{
    InformationWindowsService* info = NeighbourServices::informationWindows();
    if (!info || !info->showNotification())
        return;
    show();
    // The observer holds a QPointer, which Qt nulls when the button is destroyed, so a late
    // notification finds null instead of a dangling pointer.
    QPointer<WhatsNewNotice> self(this);
    m_didShow = NotificationCenter::defaultCenter().addObserver(QStringLiteral("didShowWhatsNew"), nullptr,
                                                               [self](const Notification&) {
                                                                   if (!self)
                                                                       return;
                                                                   self->hide();
                                                                   self->m_didShow.cancel();
                                                               });
}
