#pragma once
#include <QString>

// Browser log-in filling: hands a card's web address, user name and password to the local log-in
// server, which opens the browser on its own page for the browser extension.
class FillgateService {
public:
    virtual ~FillgateService() = default;
    // False when the log-in could not go through the server (the site itself was opened then,
    // where it could be).
    virtual bool openUrl(const QString& url, const QString& userName, const QString& password) = 0;
};
