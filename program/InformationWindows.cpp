#include "program/InformationWindows.h"

#include "app/MakerWebAddresses.h"
#include "info/ContactUsController.h"
#include "info/WhatsNew.h"
#include "info/WhatsNewController.h"

void InformationWindows::showWhatsNewWindow()
{
    // No parent: the auto-lock may close a wallet window while the modal window runs.
    WhatsNewController controller(m_services);
    controller.showWhatsNewWindow();
}

void InformationWindows::viewedWhatsNewFile() { WhatsNew::viewedWhatsNewFile(m_services); }

bool InformationWindows::showNotification() { return WhatsNew::showNotification(m_services); }

void InformationWindows::showContactUsWindow()
{
    ContactUsController controller(m_services, MakerWebAddresses::contactPage().toString());
    controller.showContactUsWindow();
}
