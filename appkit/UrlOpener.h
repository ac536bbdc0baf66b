#pragma once
#include <QUrl>

// Opens URLs with the desktop's handler; tests record them.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};
