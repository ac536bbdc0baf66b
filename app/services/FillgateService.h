#pragma once
#include <QString>

// Browser log-in filling: hands a card's web address, user name and password to the local log-in
// server, which opens the browser on its own page for the browser extension. Nothing is reported.
class FillgateService {
public:
    virtual ~FillgateService() = default;
    virtual void openUrl(const QString& url, const QString& userName, const QString& password) = 0;
};
