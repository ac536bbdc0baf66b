#pragma once
#include <QString>

// The What's New page and the contact form.
class InformationWindowsService {
public:
    virtual ~InformationWindowsService() = default;
    // Modal.
    virtual void showWhatsNewWindow() = 0;
    // The notification (on the default centre) that viewedWhatsNewFile posts.
    static inline const QString didShowWhatsNew = QStringLiteral("didShowWhatsNew");
    // Records the current text as seen and announces it.
    virtual void viewedWhatsNewFile() = 0;
    // True when the page has not been seen since it last changed.
    virtual bool showNotification() = 0;
    virtual void showContactUsWindow() = 0;
};
