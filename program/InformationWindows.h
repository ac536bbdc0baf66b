#pragma once
#include "appkit/services/InformationWindowsService.h"
#include "program/ShellInfoServices.h"

// The What's New page and notice and the contact form, over the shell's values.
class InformationWindows : public InformationWindowsService {
public:
    void showWhatsNewWindow() override;
    void viewedWhatsNewFile() override;
    bool showNotification() override;
    // The form of the maker's contact page.
    void showContactUsWindow() override;

private:
    ShellInfoServices m_services;
};
